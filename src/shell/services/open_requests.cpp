/*
 * Holds paths and new-note requests until the page can take them, then sends them together as one
 * event. Both add methods and set_listening() end in deliver(), which does nothing unless the page
 * listens, something is queued and the window exists. The page's answer comes later in a callback,
 * and a refused batch returns to the queue.
 */
#include "shell/services/open_requests.h"

#include "shell/services/page_events.h"

namespace scrivlet::shell {

OpenRequests::OpenRequests(MainWindow& window) : window_(window) {
  load_signal_.reset(window_.web_view(),
                     g_signal_connect(window_.web_view(), "load-changed",
                                      G_CALLBACK(&OpenRequests::on_load_changed), this));
}

void OpenRequests::add(std::vector<std::string> paths) {
  queued_.insert(queued_.end(), paths.begin(), paths.end());
  if (!window_.destroyed()) window_.present();
  deliver();
}

void OpenRequests::add_new_note() {
  ++new_notes_;
  if (!window_.destroyed()) window_.present();
  deliver();
}

void OpenRequests::set_listening(bool listening) {
  listening_ = listening;
  deliver();
}

void OpenRequests::deliver() {
  if (!listening_ || (queued_.empty() && new_notes_ == 0) || window_.destroyed()) return;
  std::vector<std::string> paths = std::move(queued_);
  // A moved-from vector has unspecified contents; clear() makes it empty for certain.
  queued_.clear();
  const int new_notes = new_notes_;
  new_notes_ = 0;
  Json payload = {{"paths", paths}, {"newNotes", new_notes}};
  emit_page_event(window_.web_view(), "open-files", payload, [this, paths, new_notes](bool taken) {
    // A page that was not ready keeps them for its next listener.
    if (taken) return;
    // Older paths go back in front: a refused [a, b] with [c] queued meanwhile gives [a, b, c].
    queued_.insert(queued_.begin(), paths.begin(), paths.end());
    new_notes_ += new_notes;
  });
}

void OpenRequests::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A committed load replaces the document, so delivery waits until set_listening(true) is called
  // again.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<OpenRequests*>(self)->listening_ = false;
}

}  // namespace scrivlet::shell
