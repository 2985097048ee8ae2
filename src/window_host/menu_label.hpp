#pragma once
// Menu label rules shared by every item kind and by submenu titles.

#include <string>
#include <string_view>

namespace sash {

// Removes mnemonic markers: "&&" becomes a literal "&", every other "&" is dropped.
[[nodiscard]] std::string strip_mnemonics(std::string_view label);

// Trims leading and trailing Unicode white space from UTF-8 text.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// "About", "Hide" and "Quit" labels: the word, one space and the application name, trimmed, so
// an empty name leaves the bare word.
[[nodiscard]] std::string label_with_app_name(std::string_view word, std::string_view app_name);

}  // namespace sash
