/*
 * Parses accelerator text into a Shortcut and formats a Shortcut back as text. parse_accelerator
 * splits the text at its last plus into modifier words and a key. It looks up the words with
 * modifier_word and the key with parse_key, which falls back to named_key for names.
 * format_accelerator writes modifiers in a fixed order and the key in a capitalised spelling the
 * parser reads back. lower_ascii and trim_ascii change only ASCII letters and ASCII white space.
 */
#include "window_host/menu_shortcut.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace sash {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change; the bytes of multi-byte UTF-8 characters pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  // Empty or all-space input returns an empty view, which callers report as an error.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::optional<Modifier> modifier_word(const std::string& word) {
  // Every Cmd-or-Ctrl spelling, in either word order, maps to Super, the Command key;
  // linux_shortcut later turns Super into Control.
  static const std::array<std::pair<std::string_view, Modifier>, 15> kWords{{
      {"shift", Modifier::kShift},
      {"control", Modifier::kControl},
      {"ctrl", Modifier::kControl},
      {"alt", Modifier::kAlt},
      {"option", Modifier::kAlt},
      {"super", Modifier::kSuper},
      {"cmd", Modifier::kSuper},
      {"command", Modifier::kSuper},
      {"meta", Modifier::kSuper},
      {"cmdorctrl", Modifier::kSuper},
      {"commandorcontrol", Modifier::kSuper},
      {"cmdorcontrol", Modifier::kSuper},
      {"commandorctrl", Modifier::kSuper},
      {"ctrlorcmd", Modifier::kSuper},
      {"controlorcommand", Modifier::kSuper},
  }};
  for (const auto& [name, modifier] : kWords) {
    // Exact match only: callers lowercase and trim the word first.
    if (word == name) return modifier;
  }
  return std::nullopt;
}

// Named keys as written in accelerators, to the canonical name kept in a Shortcut.
std::optional<std::string> named_key(const std::string& word) {
  static const std::array<std::pair<std::string_view, std::string_view>, 21> kNames{{
      {"esc", "escape"},        {"escape", "escape"},  {"enter", "enter"},
      {"return", "enter"},      {"tab", "tab"},        {"backspace", "backspace"},
      {"delete", "delete"},     {"del", "delete"},     {"insert", "insert"},
      {"home", "home"},         {"end", "end"},        {"pageup", "pageup"},
      {"pagedown", "pagedown"}, {"up", "up"},          {"arrowup", "up"},
      {"down", "down"},         {"arrowdown", "down"}, {"left", "left"},
      {"arrowleft", "left"},    {"right", "right"},    {"arrowright", "right"},
  }};
  for (const auto& [name, canonical] : kNames) {
    if (word == name) return std::string(canonical);
  }
  // space and plus are outside the table: space is its own canonical name, and plus maps to the
  // literal + key.
  if (word == "space") return std::string("space");
  if (word == "plus") return std::string("+");
  // Function keys: one or two digits after f, from 1 to 24 with no leading zero; e.g. f12 is kept,
  // while f0, f01 and f25 are rejected.
  if (word.size() >= 2 && word.size() <= 3 && word[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (word[i] < '0' || word[i] > '9') return std::nullopt;
      number = number * 10 + (word[i] - '0');
    }
    if (word[1] != '0' && number >= 1 && number <= 24) return word;
  }
  return std::nullopt;
}

Result<std::string> parse_key(std::string_view token) {
  if (token.size() == 1) {
    const char c = token[0];
    // One printable ASCII character is a character key, lowercased, so "A" becomes "a"; anything
    // else goes through the name table, also case-insensitively.
    if (c > ' ' && c < 0x7f) return lower_ascii(token);
  }
  if (auto name = named_key(lower_ascii(token))) return std::move(*name);
  return make_error("unsupported key `" + std::string(token) + "` in accelerator");
}

}  // namespace

bool is_named_key(std::string_view key) {
  // Any single UTF-8 code point is a character key; longer text is a name.
  if (key.empty()) return false;
  // The lead byte gives the UTF-8 sequence length: 11110xxx gives 4, 1110xxxx 3, 110xxxxx 2,
  // anything else 1. A key whose size differs from that length is a name; e.g. "f1" has size 2
  // against a length of 1.
  const auto lead = static_cast<unsigned char>(key[0]);
  std::size_t length = 1;
  if (lead >= 0xF0U) {
    length = 4;
  } else if (lead >= 0xE0U) {
    length = 3;
  } else if (lead >= 0xC0U) {
    length = 2;
  }
  return key.size() != length;
}

Result<Shortcut> parse_accelerator(std::string_view text) {
  const std::string_view whole = trim_ascii(text);
  if (whole.empty()) return make_error("empty accelerator");

  // "Ctrl++" and "+" name the plus key itself.
  std::string_view modifier_part;
  std::optional<std::string_view> key_token;
  // Without this case, splitting at the last plus would leave an empty key.
  if (whole == "+") {
    key_token = "+";
  } else if (whole.size() >= 2 && whole.substr(whole.size() - 2) == "++") {
    // "Ctrl++" reads as modifier "Ctrl" and key +; "++" alone leaves nothing before the key and is
    // rejected.
    key_token = "+";
    modifier_part = whole.substr(0, whole.size() - 2);
    if (modifier_part.empty()) return make_error("invalid accelerator `" + std::string(text) + "`");
  } else {
    // Splitting at the last plus makes the last token the key; "Ctrl+" ends in an empty key and
    // fails below with "has no key".
    const auto plus = whole.rfind('+');
    if (plus == std::string_view::npos) {
      key_token = whole;
    } else {
      key_token = whole.substr(plus + 1);
      modifier_part = whole.substr(0, plus);
    }
  }

  Shortcut shortcut;
  if (!modifier_part.empty()) {
    std::size_t start = 0;
    while (true) {
      const auto end = modifier_part.find('+', start);
      const std::string_view raw = modifier_part.substr(
          start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // Each part is trimmed and lowercased, so "Ctrl + Shift + A" is accepted; "Ctrl++A" splits
      // into "Ctrl" and an empty part, which is rejected.
      const std::string word = lower_ascii(trim_ascii(raw));
      if (word.empty()) return make_error("invalid accelerator `" + std::string(text) + "`");
      const auto modifier = modifier_word(word);
      if (!modifier) {
        return make_error("unknown modifier `" + std::string(trim_ascii(raw)) + "` in accelerator");
      }
      // Synonyms share one bit, so "Cmd+Meta+Q" fails as a repeated modifier.
      if (shortcut.modifiers.has(*modifier)) {
        return make_error("modifier `" + std::string(trim_ascii(raw)) +
                          "` given twice in accelerator");
      }
      shortcut.modifiers.add(*modifier);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  const std::string_view key = trim_ascii(*key_token);
  if (key.empty()) return make_error("accelerator `" + std::string(text) + "` has no key");
  // A key that is itself a modifier word, as in "Ctrl+Shift", means the text names only modifiers.
  if (modifier_word(lower_ascii(key))) {
    return make_error("accelerator `" + std::string(text) + "` has no key");
  }
  auto parsed = parse_key(key);
  if (!parsed) return std::move(parsed).take_error();
  shortcut.key = std::move(*parsed);
  return shortcut;
}

std::string format_accelerator(const Shortcut& shortcut) {
  std::string out;
  // The order is fixed whatever the input order; e.g. "Cmd+Shift+z" formats as "Shift+Super+Z".
  const std::array<std::pair<Modifier, std::string_view>, 4> kOrder{{
      {Modifier::kShift, "Shift"},
      {Modifier::kControl, "Control"},
      {Modifier::kAlt, "Alt"},
      {Modifier::kSuper, "Super"},
  }};
  for (const auto& [modifier, name] : kOrder) {
    if (shortcut.modifiers.has(modifier)) {
      out += name;
      out += '+';
    }
  }
  static const std::array<std::pair<std::string_view, std::string_view>, 15> kNames{{
      {"escape", "Escape"},
      {"enter", "Enter"},
      {"tab", "Tab"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"space", "Space"},
  }};
  for (const auto& [name, shown] : kNames) {
    // Named keys return early, so they never reach the function-key or letter branches below.
    if (shortcut.key == name) return out + std::string(shown);
  }
  if (shortcut.key == "+") {
    // parse_accelerator maps "Plus" back to the + key through named_key, so the text round-trips.
    out += "Plus";
  } else if (shortcut.key.size() >= 2 && shortcut.key[0] == 'f') {
    // Only function keys reach this branch, because they are the one remaining named key that
    // starts with f; e.g. f12 becomes F12.
    out += 'F';
    out += shortcut.key.substr(1);
  } else if (shortcut.key.size() == 1 && shortcut.key[0] >= 'a' && shortcut.key[0] <= 'z') {
    // Lowercase letters are shown in uppercase, and parse_key lowercases them again; other single
    // characters are kept as they are.
    out += static_cast<char>(shortcut.key[0] - 'a' + 'A');
  } else {
    out += shortcut.key;
  }
  return out;
}

}  // namespace sash
