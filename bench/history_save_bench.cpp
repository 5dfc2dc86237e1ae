// What a save of a 1 MB note pays for keeping its history. The save goes through the command
// handler as the page sends it: the time on the calling thread (the window's, in the program)
// until the request is handed on, the time until the answer, and the time until a history_list
// queued right behind it answers (the save with its history recorded). Next to them, recording
// a 1 MB version in the store alone. Median of ten runs each. Prints figures only.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/channel/command_handler.h"
#include "core/history/history_commands.h"
#include "core/history/history_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A note of about 1 MB of Markdown; `round` changes a few words so that each save is new.
std::string note_text(int round) {
  std::string text;
  for (int i = 0; text.size() < 1024 * 1024; ++i) {
    text += "## 第 " + std::to_string(i) + " 节 (" + std::to_string(round) + ")\n\n";
    text += "松窗下记下今天的事：读书 " + std::to_string(i * 7 % 13) +
            " 页，散步一刻钟。Notes keep words, lists and `code` side by side.\n\n";
    text += "- item " + std::to_string(i * 31 % 97) + "\n- another item\n\n";
  }
  return text;
}

struct Waiter {
  std::mutex lock;
  std::condition_variable changed;
  int answers = 0;
  void done() {
    std::lock_guard guard(lock);
    ++answers;
    changed.notify_all();
  }
  void wait_for(int n) {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return answers >= n; });
  }
};

}  // namespace

int main() {
  gchar* raw = g_dir_make_tmp("scrivlet-history-bench-XXXXXX", nullptr);
  const std::string dir = raw;
  g_free(raw);
  auto store = std::make_shared<scrivlet::HistoryStore>(dir + "/history");
  scrivlet::use_history_store(store);
  const std::string note = dir + "/note.md";

  std::vector<double> handed_on, answered, with_history, record_only;
  for (int round = 0; round < 10; ++round) {
    const scrivlet::Json args{{"path", note}, {"content", note_text(round)}};
    auto waiter = std::make_shared<Waiter>();
    std::chrono::duration<double, std::milli> answer_time{};
    const auto start = Clock::now();
    scrivlet::handle_host_command("write_text", args, [waiter, start, &answer_time](auto) {
      answer_time = Clock::now() - start;
      waiter->done();
    });
    handed_on.push_back(ms_since(start));
    scrivlet::handle_host_command("history_list", {{"path", note}},
                                  [waiter](auto) { waiter->done(); });
    waiter->wait_for(2);
    with_history.push_back(ms_since(start));
    answered.push_back(answer_time.count());
  }
  for (int round = 0; round < 10; ++round) {
    const std::string text = note_text(100 + round);
    const auto start = Clock::now();
    (void)store->record(dir + "/other.md", text, scrivlet::VersionReason::kExternal);
    record_only.push_back(ms_since(start));
  }

  std::printf("save of a %.1f MB note with its history (median of 10):\n",
              static_cast<double>(note_text(0).size()) / (1024.0 * 1024.0));
  std::printf("  on the calling thread (goal under 5 ms): %8.3f ms\n", median(handed_on));
  std::printf("  until the save's answer:                 %8.3f ms\n", median(answered));
  std::printf("  until its history is recorded:           %8.3f ms\n", median(with_history));
  std::printf("  recording a 1 MB version alone:          %8.3f ms\n", median(record_only));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
