#pragma once
// Resources that pages obtained through the built-in modules, kept by number until released.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>

namespace sash {

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  // Resources keep their type: `get` with another type finds nothing, so a number a page sends
  // for the wrong kind of resource can never be read as that kind.
  template <class T>
  ResourceId add(std::shared_ptr<T> resource) {
    std::lock_guard lock(mutex_);
    const ResourceId id = next_++;
    entries_.emplace(id, Entry{std::move(resource), std::type_index(typeid(T))});
    return id;
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get(ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }
  [[nodiscard]] bool contains(ResourceId id) const {
    std::lock_guard lock(mutex_);
    return entries_.contains(id);
  }
  bool close(ResourceId id) {
    std::shared_ptr<void> released;  // dropped outside the lock
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    released = std::move(it->second.object);
    entries_.erase(it);
    return true;
  }
  // Releases everything, in id order.
  void clear() {
    std::map<ResourceId, Entry> released;
    {
      std::lock_guard lock(mutex_);
      released.swap(entries_);
    }
    for (auto& [id, entry] : released) entry.object.reset();
  }
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    std::shared_ptr<void> object;
    std::type_index type;
  };
  mutable std::mutex mutex_;
  std::map<ResourceId, Entry> entries_;
  ResourceId next_ = 1;
};

}  // namespace sash
