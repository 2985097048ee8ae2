#pragma once
// Shared state objects registered by the build, one per type.

#include <any>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "base/result.hpp"

namespace sash {

// The process's command-line arguments, kept only for a restart.
struct ProcessEnvironment {
  std::vector<std::string> args;
};

// Reads the arguments as the kernel holds them (/proc/self/cmdline).
[[nodiscard]] Result<ProcessEnvironment> read_process_environment();
// Splits a NUL-separated argument block (a final NUL ends the last argument).
[[nodiscard]] std::vector<std::string> split_arguments(std::string_view block);

// Scopes of the built-in modules, by module name (empty in this application).
struct Scopes {
  std::map<std::string, nlohmann::json> by_module;
};

class StateRegistry {
 public:
  // False when an object of this type is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    return objects_.emplace(std::type_index(typeid(T)), std::move(object)).second;
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get() const {
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  [[nodiscard]] std::size_t size() const { return objects_.size(); }

 private:
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace sash
