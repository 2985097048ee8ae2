#pragma once
// Keyboard shortcuts of menu items, independent of any toolkit: a key plus a modifier mask.
// Modifiers use the macOS vocabulary (Super is Command); backends translate them.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace sash {

enum class Modifier : std::uint8_t {
  kShift = 1U << 0U,
  kControl = 1U << 1U,
  kAlt = 1U << 2U,    // Option on macOS
  kSuper = 1U << 3U,  // Command on macOS; Meta is folded into it
};

// A set of modifiers as a bit mask.
class Modifiers {
 public:
  constexpr Modifiers() = default;
  constexpr Modifiers(Modifier m) : bits_(static_cast<std::uint8_t>(m)) {}  // NOLINT

  [[nodiscard]] constexpr bool has(Modifier m) const {
    return (bits_ & static_cast<std::uint8_t>(m)) != 0U;
  }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0U; }
  [[nodiscard]] constexpr std::uint8_t bits() const { return bits_; }
  constexpr Modifiers& add(Modifier m) {
    bits_ = static_cast<std::uint8_t>(bits_ | static_cast<std::uint8_t>(m));
    return *this;
  }
  constexpr Modifiers& remove(Modifier m) {
    bits_ = static_cast<std::uint8_t>(bits_ & ~static_cast<std::uint8_t>(m));
    return *this;
  }
  friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
    Modifiers r;
    r.bits_ = static_cast<std::uint8_t>(a.bits_ | b.bits_);
    return r;
  }
  friend constexpr bool operator==(Modifiers a, Modifiers b) = default;

 private:
  std::uint8_t bits_ = 0;
};

constexpr Modifiers operator|(Modifier a, Modifier b) { return Modifiers(a) | Modifiers(b); }

// `key` is either one lower-case character (UTF-8; the key equivalent of a character key) or,
// for keys without a character, a lower-case name: "f1".."f24", "escape", "enter", "tab",
// "backspace", "delete", "insert", "home", "end", "pageup", "pagedown", "up", "down", "left",
// "right", "space".
struct Shortcut {
  std::string key;
  Modifiers modifiers;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// True when `key` is a name rather than a single character.
[[nodiscard]] bool is_named_key(std::string_view key);

// Parses accelerator text such as "CmdOrCtrl+Shift+Z", "Alt+F4" or "Ctrl+Plus". Modifier words
// are case-insensitive: Shift; Control/Ctrl; Alt/Option; Super/Cmd/Command/Meta;
// CmdOrCtrl/CommandOrControl/CmdOrControl/CommandOrCtrl (Command here; the Linux rendering
// turns Command into Control). The last part is the key.
[[nodiscard]] Result<Shortcut> parse_accelerator(std::string_view text);

// Accelerator text for a shortcut, in the form `parse_accelerator` reads back
// (e.g. "Shift+Super+Z").
[[nodiscard]] std::string format_accelerator(const Shortcut& shortcut);

}  // namespace sash
