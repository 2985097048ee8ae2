/*
 * Hands out menu identifiers from one atomic counter; the first is "0", since fetch_add returns
 * the old value.
 */
#include "window_host/menu_id.hpp"

#include <atomic>
#include <cstdint>

namespace sash {
namespace {

std::atomic<std::uint64_t> menu_counter{0};

}  // namespace

std::string next_menu_id() {
  return std::to_string(menu_counter.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace sash
