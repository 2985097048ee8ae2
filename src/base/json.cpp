/*
 * Parses JSON through nlohmann's SAX interface into StrictDomBuilder, which builds the tree
 * itself. The builder keeps a stack of open containers; each one records the pointer token by
 * which it hangs on its parent, so that errors can name a location. It rejects a key repeated
 * within one object and nesting deeper than max_depth. parse_json_strict turns the builder's error
 * text, or an exception from the library, into an error result. The file also provides type names
 * and string quoting for messages.
 */
#include "base/json.hpp"

#include <utility>
#include <vector>

namespace sash {
namespace {

using json = nlohmann::json;

// JSON Pointer escaping, one character at a time: "a/b~c" becomes "a~1b~0c".
std::string pointer_token(std::string_view token) {
  std::string out;
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Builds the document like nlohmann's own DOM parser, but refuses duplicate keys and
// excessive nesting.
class StrictDomBuilder {
 public:
  // max_depth bounds the number of containers open at once.
  explicit StrictDomBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return add(json(nullptr)); }
  bool boolean(bool value) { return add(json(value)); }
  bool number_integer(json::number_integer_t value) { return add(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
  // The source text of the number is ignored; only the parsed double is kept.
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) {
    return add(json(value));
  }
  bool string(json::string_t& value) { return add(json(std::move(value))); }
  bool binary(json::binary_t& value) { return add(json::binary(std::move(value))); }

  bool start_object(std::size_t /*size*/) { return open(json::object()); }
  bool start_array(std::size_t /*size*/) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // Compares the key with members already placed in the current object. Returning false stops the
  // parse, so {"a":1,"a":2} fails with duplicate key "a" in the object at the top level ("").
  bool key(json::string_t& name) {
    const json& object = *stack_.back().value;
    if (object.contains(name)) {
      error_ = "duplicate key " + json_quote(name) + " in the object at " + object_location();
      return false;
    }
    stack_.back().pending_key = std::move(name);
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& ex) {
    std::string_view what = ex.what();
    // Drops the library's "[json.exception.parse_error.101] " tag.
    if (const auto tag_end = what.find("] ");
        !what.empty() && what[0] == '[' && tag_end != std::string_view::npos) {
      what.remove_prefix(tag_end + 2);
    }
    error_ = "invalid JSON: " + std::string(what);
    return false;
  }

  [[nodiscard]] json take_root() { return std::move(root_); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  struct Level {
    json* value;
    std::string pending_key;  // member being read, for objects
    std::string path_token;   // how this container hangs on its parent
  };

  // stack_[0] is the root container and has no token, so the pointer is built from index 1; for
  // {"x":[{"a":1,"a":2}]} it is "/x/0".
  std::string object_location() const {
    if (stack_.size() == 1) return "the top level (\"\")";
    std::string pointer;
    for (std::size_t i = 1; i < stack_.size(); ++i) pointer += "/" + stack_[i].path_token;
    return "\"" + pointer + "\"";
  }

  // Places a value under the innermost container (or as the root) and returns where it went.
  json* place(json&& value, std::string* token) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Level& top = stack_.back();
    if (top.value->is_array()) {
      if (token) *token = std::to_string(top.value->size());
      top.value->push_back(std::move(value));
      return &top.value->back();
    }
    if (token) *token = pointer_token(top.pending_key);
    // Creates the member; the key is new, because key() has already refused repeats.
    json& slot = (*top.value)[top.pending_key];
    slot = std::move(value);
    return &slot;
  }

  // Scalars go through here and are never depth-checked; only containers count toward max_depth.
  bool add(json&& value) {
    place(std::move(value), nullptr);
    return true;
  }

  bool open(json&& container) {
    // Refuses a container while max_depth are already open; with max_depth 2, "[[[]]]" fails on
    // the third '['.
    if (stack_.size() >= max_depth_) {
      error_ = "invalid JSON: nesting is deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    std::string token;
    json* placed = place(std::move(container), &token);
    stack_.push_back(Level{placed, {}, std::move(token)});
    return true;
  }

  // The parser reports only balanced ends, so the stack is never empty here.
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  json root_;
  std::vector<Level> stack_;
  std::string error_;
};

}  // namespace

Result<nlohmann::json> parse_json_strict(std::string_view text, std::size_t max_depth) {
  StrictDomBuilder builder(max_depth);
  bool ok = false;
  try {
    // The strict flag makes any text after the value an error; the last false disallows comments.
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true,
                         false);
  } catch (const json::exception& ex) {
    return make_error(std::string("invalid JSON: ") + ex.what());
  }
  if (!ok) {
    // Covers a failed parse that left no reason in the builder.
    return make_error(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  return builder.take_root();
}

// Names follow nlohmann's value_t; discarded has no name of its own and falls through to the
// fallback.
std::string_view json_type_name(const nlohmann::json& value) noexcept {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a floating-point number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::binary:
      return "binary data";
    case json::value_t::discarded:
      break;
  }
  return "a discarded value";
}

std::string json_quote(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace sash
