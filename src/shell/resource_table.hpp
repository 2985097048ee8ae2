#pragma once
// Resources that pages obtained through the built-in modules, kept by number until released.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace sash {

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<void> resource) {
    std::lock_guard lock(mutex_);
    const ResourceId id = next_++;
    entries_.emplace(id, std::move(resource));
    return id;
  }
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get(ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  bool close(ResourceId id) {
    std::shared_ptr<void> released;  // dropped outside the lock
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    released = std::move(it->second);
    entries_.erase(it);
    return true;
  }
  // Releases everything, in id order.
  void clear() {
    std::map<ResourceId, std::shared_ptr<void>> released;
    {
      std::lock_guard lock(mutex_);
      released.swap(entries_);
    }
    for (auto& [id, resource] : released) resource.reset();
  }
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<void>> entries_;
  ResourceId next_ = 1;
};

}  // namespace sash
