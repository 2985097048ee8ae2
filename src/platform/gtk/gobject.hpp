#pragma once
// RAII for GObject references, a checked cast and a type-checked signal connect.

#include <glib-object.h>

#include <tuple>
#include <type_traits>
#include <utility>

namespace sash::gtk {

// Owns one reference. `adopt` takes a full reference; `sink` also claims a floating one.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr sink(T* object) {
    if (object) g_object_ref_sink(object);
    return GObjectPtr(object);
  }
  static GObjectPtr share(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }
  [[nodiscard]] T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A GObject cast checked at run time against the target's GType.
template <class To>
To* checked_cast(gpointer instance, GType type) {
  if (instance == nullptr ||
      !g_type_check_instance_is_a(static_cast<GTypeInstance*>(instance), type)) {
    return nullptr;
  }
  return static_cast<To*>(instance);
}

namespace detail {
template <class Fn>
struct SignalTraits;
template <class R, class First, class... Rest>
struct SignalTraits<R (*)(First, Rest...)> {
  using Instance = First;
  using Last = std::tuple_element_t<sizeof...(Rest) - 1, std::tuple<Rest...>>;
};
}  // namespace detail

// Connects `handler`, whose first parameter must be the emitting instance's pointer type and
// whose last must be the user-data pointer, so a handler written for another object or without
// its data parameter does not compile.
template <class Instance, class Handler>
gulong connect(Instance* instance, const char* signal, Handler handler, gpointer data) {
  using Traits = detail::SignalTraits<Handler>;
  static_assert(std::is_same_v<typename Traits::Instance, Instance*>,
                "the handler's first parameter must be the emitting object");
  static_assert(std::is_same_v<typename Traits::Last, gpointer>,
                "the handler's last parameter must be the user data (gpointer)");
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, G_CONNECT_DEFAULT);
}

}  // namespace sash::gtk
