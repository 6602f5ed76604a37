// Owning handles for GLib-family C objects: one template, one alias per kind.
#pragma once

#include <memory>

#include <glib-object.h>

namespace tickwell::shell {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* object) const noexcept {
    Release(object);
  }
};

template <typename T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;
using GCharPtr = Handle<gchar, g_free>;
using GErrorPtr = Handle<GError, g_error_free>;
using GBytesPtr = Handle<GBytes, g_bytes_unref>;

// Takes over a reference the caller already owns (a "new" or "dup" result).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference to a borrowed object (a "get" result) and owns that one.
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace tickwell::shell
