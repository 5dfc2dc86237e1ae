// Owning handles for GLib-allocated memory and GObject references.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace scrivlet::shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference on `object` (for objects handed to us without one).
template <typename T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// Copies and frees a g_malloc'ed string; empty for null.
inline std::string take_string(gchar* s) {
  GCharPtr owned(s);
  return owned ? std::string(owned.get()) : std::string();
}

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A signal connection that disconnects itself when destroyed.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) { reset(instance, id); }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }
  // Takes over a connection made with g_signal_connect, dropping any earlier one.
  void reset(gpointer instance, gulong id) {
    disconnect();
    instance_ = instance;
    id_ = id;
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  void disconnect() {
    if (instance_ != nullptr && id_ != 0) {
      g_signal_handler_disconnect(instance_, id_);
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// A main-loop source (timeout or idle) that is removed when the handle goes away.
class SourceHandle {
 public:
  SourceHandle() = default;
  SourceHandle(const SourceHandle&) = delete;
  SourceHandle& operator=(const SourceHandle&) = delete;
  ~SourceHandle() { cancel(); }
  // Takes over a source id from g_timeout_add / g_idle_add, dropping any earlier one.
  void reset(guint id) {
    cancel();
    id_ = id;
  }
  // Called by the source's own callback when it answers G_SOURCE_REMOVE, so nothing is removed
  // twice.
  void forget() { id_ = 0; }
  void cancel() {
    if (id_ != 0) g_source_remove(std::exchange(id_, 0U));
  }
  bool active() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace scrivlet::shell
