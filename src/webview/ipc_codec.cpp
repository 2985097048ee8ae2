/*
 * Converts command calls from either transport into one CommandCall, and turns answers back into
 * what each transport delivers. Scheme requests pass through decode_ipc_request, which reads the
 * path, Content-Type, invoke key, Origin and both callback id headers. JSON texts from the
 * script-message handler pass through decode_script_message, which checks the member set strictly
 * before reading it. Each IpcResponse built here carries the same CORS headers. Script answers
 * become runCallback calls whose JSON is escaped, or wrapped in JSON.parse for large containers
 * and "__proto__" keys. CommandArgs reads typed members out of a call's payload and rejects wrong
 * types and integers outside the target type's range.
 */
#include "webview/ipc_codec.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "base/json.hpp"
#include "base/percent.hpp"
#include "base/utf8.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

// These are compared against the lower-cased essence from media_type_essence; octet-stream is also
// the default when a request has no readable Content-Type.
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kPlainText = "text/plain";

// Adds 32 to map 'A'..'Z' onto 'a'..'z'; every other byte, non-ASCII ones included, is returned
// unchanged.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Case folding is ASCII only, so "content-type" equals "Content-Type"; the size check comes first
// so std::equal never reads past the shorter text.
bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// RFC 9110 token characters.
bool is_token_char(char c) noexcept {
  // Separators such as '/', ';', '=', '"' and space are excluded, which is what ends types,
  // parameter names and unquoted values below.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) noexcept {
  // An empty text is never a token, so "/json" and "application/" both fail the media type check.
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

bool is_ows(char c) noexcept { return c == ' ' || c == '\t'; }

// Strips only spaces and tabs from both ends; an all-blank text becomes empty.
std::string_view trim_ows(std::string_view text) noexcept {
  while (!text.empty() && is_ows(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ows(text.back())) text.remove_suffix(1);
  return text;
}

// A media type "type/subtype" with optional "; name=value" parameters (value a token or a
// quoted string; empty parameters are tolerated). Returns the lower-cased essence.
std::optional<std::string> media_type_essence(std::string_view text) {
  text = trim_ows(text);
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = text.substr(0, slash);
  std::string_view rest = text.substr(slash + 1);
  const auto params_at = rest.find(';');
  // The subtype ends at the first ';' or the end. Only the subtype is trimmed here, so "text/
  // plain" is accepted while "text /plain" fails because the type then ends in a space.
  const std::string_view subtype = trim_ows(rest.substr(0, params_at));
  if (!is_token(type) || !is_token(subtype)) return std::nullopt;
  std::string essence;
  for (char c : type) essence += ascii_lower(c);
  essence += '/';
  for (char c : subtype) essence += ascii_lower(c);
  // Example: "Application/JSON; charset=utf-8" yields "application/json"; parameters are only
  // checked for syntax and never copied into the result.
  if (params_at == std::string_view::npos) return essence;

  rest.remove_prefix(params_at + 1);
  while (true) {
    rest = trim_ows(rest);
    if (rest.empty()) return essence;
    // Stray semicolons, as in "text/plain;;a=b;", are skipped; this is the tolerance for empty
    // parameters.
    if (rest.front() == ';') {
      rest.remove_prefix(1);
      continue;
    }
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos || !is_token(rest.substr(0, equals))) {
      return std::nullopt;
    }
    rest.remove_prefix(equals + 1);
    if (!rest.empty() && rest.front() == '"') {
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        // A backslash skips the byte after it, so an escaped quote does not end the string; a
        // trailing backslash pushes i past the end and the text is rejected as unterminated.
        if (rest[i] == '\\') ++i;
      }
      if (i >= rest.size()) return std::nullopt;  // unterminated quoted string
      rest.remove_prefix(i + 1);
    } else {
      std::size_t i = 0;
      while (i < rest.size() && is_token_char(rest[i])) ++i;
      if (i == 0) return std::nullopt;
      rest.remove_prefix(i);
    }
    rest = trim_ows(rest);
    // After each value only OWS and then ';' or the end may follow, so "a=b c" is rejected.
    if (!rest.empty() && rest.front() != ';') return std::nullopt;
  }
}

// Decimal u32 with an optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The digit check rejects "-1", " 1" and a second "+" before from_chars runs; from_chars then
  // fails on overflow, so "4294967296" yields nothing while "007" yields 7.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint32_t> read_id_header(const HeaderMap& headers, std::string_view name) {
  // Three distinct failure texts separate an absent header, one with control or non-ASCII bytes,
  // and one that is not a decimal u32.
  const auto value = headers.get(name);
  if (!value) return make_error("missing " + std::string(name) + " header");
  if (!is_visible_ascii(*value)) {
    return make_error(std::string(name) + " header value must be a string");
  }
  const auto id = parse_u32(*value);
  if (!id) return make_error(std::string(name) + " header value must be a numeric string");
  return *id;
}

HeaderMap cors_headers() {
  // The wildcard origin lets any page read the response, and exposing the response-kind header
  // lets page script see whether the answer was "ok" or "error".
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Expose-Headers", std::string(kResponseKindHeader)}};
}

std::vector<std::uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Escapes the characters of a valid JSON text that matter to a script host but not to JSON.
// In valid JSON they can only occur inside strings, where the escapes mean the same thing.
std::string escape_json_for_script(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string dump_json(const json& value) {
  // Compact output (indent -1); invalid UTF-8 in strings is replaced rather than thrown on, so
  // dumping an arbitrary error value cannot fail.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Checks a JSON text without building it, noting whether some object has a "__proto__" key:
// an object literal treats that key as the prototype, JSON.parse as a plain member.
class JsonScan : public nlohmann::json_sax<json> {
 public:
  // Every value event returns true so the scan runs to the end of the text; only parse_error stops
  // it.
  bool null() override { return true; }
  bool boolean(bool /*value*/) override { return true; }
  bool number_integer(number_integer_t /*value*/) override { return true; }
  bool number_unsigned(number_unsigned_t /*value*/) override { return true; }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return true; }
  bool string(string_t& /*value*/) override { return true; }
  bool binary(binary_t& /*value*/) override { return true; }
  bool start_object(std::size_t /*size*/) override { return true; }
  bool key(string_t& name) override {
    // Only object keys count; a string value "__proto__" leaves the flag unset.
    if (name == "__proto__") has_proto_key_ = true;
    return true;
  }
  bool end_object() override { return true; }
  bool start_array(std::size_t /*size*/) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& ex) override {
    // Keeps the parser's message for run_callback_script; returning false makes sax_parse report
    // failure.
    error_ = ex.what();
    return false;
  }

  [[nodiscard]] bool has_proto_key() const noexcept { return has_proto_key_; }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

 private:
  bool has_proto_key_ = false;
  std::string error_;
};

std::string run_callback_prefix(std::uint32_t id) {
  // Example: id 7 gives "window.__SASH_INTERNALS__.runCallback(7, ", which callers complete with
  // the data and ")".
  return "window." + std::string(kBridgeObject) + ".runCallback(" + std::to_string(id) + ", ";
}

std::string byte_array_text(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  // Each byte needs at most three digits plus a comma, so {1, 255} becomes "[1,255]" in one
  // allocation.
  out.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

// Header names are tokens; values may hold anything but control characters (tab allowed).
bool is_valid_header(std::string_view name, std::string_view value) noexcept {
  // Tab is the only control byte a value may hold; DEL (0x7F) is treated as a control byte too.
  return is_token(name) && std::none_of(value.begin(), value.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return (byte < 0x20 && c != '\t') || byte == 0x7F;
         });
}

Error message_error(std::string_view detail) {
  return make_error("invalid ipc message: " + std::string(detail));
}

Result<std::uint32_t> message_u32(const json& value, std::string_view member) {
  // nlohmann also reports unsigned numbers as integers, so the signed branch only admits
  // non-negative values before the u64 read. Floats such as 1.0 and negatives are rejected, and
  // 4294967296 fails the range check.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    const auto number = value.get<std::uint64_t>();
    if (number <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(number);
    }
  }
  return message_error("member `" + std::string(member) +
                       "` must be an unsigned 32-bit integer, found " +
                       std::string(json_type_name(value)) + " " + dump_json(value));
}

Result<HeaderMap> message_headers(const json& headers) {
  HeaderMap map;
  // A null headers value gives an empty map, just as an absent one does.
  if (headers.is_null()) return map;
  if (!headers.is_object()) {
    return message_error("member `options.headers` must be an object, found " +
                         std::string(json_type_name(headers)));
  }
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) {
      return message_error("header `" + name + "` must have a string value, found " +
                           std::string(json_type_name(value)));
    }
    const auto& text = value.get_ref<const std::string&>();
    // One bad name or value rejects the whole message.
    if (!is_valid_header(name, text)) {
      return make_error("invalid header `" + name + "` `" + text + "`");
    }
    map.add(name, text);
  }
  return map;
}

}  // namespace

void HeaderMap::add(std::string name, std::string value) {
  // Duplicates are kept as separate entries; get only ever returns the first.
  entries_.push_back({std::move(name), std::move(value)});
}

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
  for (const auto& header : entries_) {
    // Linear scan in insertion order, so the earliest matching header wins.
    if (equals_ignoring_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

bool is_visible_ascii(std::string_view text) noexcept {
  // Bytes above 0x7E fail the range test whether char is signed (negative) or unsigned.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

Result<CommandCall> decode_ipc_request(const IpcSchemeRequest& request) {
  CommandCall call;
  const std::string_view path = request.path;
  // The leading '/' is dropped before percent-decoding, and the decoded text then goes through
  // repair_utf8; an empty path gives an empty cmd.
  call.cmd = repair_utf8(percent_decode(path.empty() ? path : path.substr(1)));

  std::string content_type(kOctetStream);
  // A Content-Type with non-visible bytes is ignored and the octet-stream default stays; a
  // readable but malformed one fails the request.
  if (const auto header = request.headers.get("Content-Type");
      header && is_visible_ascii(*header)) {
    auto essence = media_type_essence(*header);
    if (!essence) return make_error("unknown content type");
    content_type = std::move(*essence);
  }

  const auto invoke_key = request.headers.get(kInvokeKeyHeader);
  if (!invoke_key) return make_error("missing " + std::string(kInvokeKeyHeader) + " header");
  if (!is_visible_ascii(*invoke_key)) {
    return make_error(std::string(kInvokeKeyHeader) + " header value must be a string");
  }
  call.invoke_key = std::string(*invoke_key);

  const auto origin = request.headers.get("Origin");
  if (!origin) return make_error("missing Origin header");
  if (!is_visible_ascii(*origin)) return make_error("Origin header value must be a string");
  auto url = parse_url(*origin);
  if (!url) return make_error("Origin header is not a valid URL");
  call.call_url = std::move(*url);

  // Both callback ids are required, and each failure returns its own message.
  auto callback = read_id_header(request.headers, kCallbackHeader);
  if (!callback.ok()) return std::move(callback).take_error();
  call.callback = *callback;
  auto error = read_id_header(request.headers, kErrorHeader);
  if (!error.ok()) return std::move(error).take_error();
  call.error = *error;

  // The type is acted on only after every header has passed, so "text/plain" fails as not
  // implemented only once the other headers are valid.
  if (content_type == kOctetStream) {
    call.body = request.body;
  } else if (content_type == kJson) {
    // An empty JSON body becomes an empty object rather than a parse error.
    if (request.body.empty()) {
      call.body = json::object();
    } else {
      // Views the bytes as characters without copying; the view is valid only while request.body
      // is.
      const std::string_view text(reinterpret_cast<const char*>(request.body.data()),
                                  request.body.size());
      auto parsed = parse_json_strict(text);
      if (!parsed.ok()) return std::move(parsed).take_error();
      call.body = std::move(parsed).value();
    }
  } else {
    return make_error("content type " + content_type + " is not implemented");
  }

  // Every request header, Content-Type and the id headers included, travels on with the call.
  call.headers = request.headers;
  return call;
}

std::optional<IpcResponse> ipc_method_response(std::string_view method) {
  // POST gets nothing, so the caller goes on to decode_ipc_request.
  if (method == "POST") return std::nullopt;
  IpcResponse response;
  response.headers = cors_headers();
  if (method == "OPTIONS") {
    // A preflight gets status 200 with any request header allowed.
    response.headers.add("Access-Control-Allow-Headers", "*");
    return response;
  }
  response.status = 405;
  response.headers.add("Content-Type", std::string(kPlainText));
  response.body = to_bytes("only POST and OPTIONS are allowed");
  return response;
}

IpcResponse ipc_failure_response(std::string_view message) {
  IpcResponse response;
  response.status = 500;
  response.headers = cors_headers();
  response.headers.add("Content-Type", std::string(kPlainText));
  response.body = to_bytes(message);
  return response;
}

IpcResponse ipc_no_webview_response() {
  return ipc_failure_response("failed to acquire webview reference");
}

IpcResponse ipc_answer_response(const CommandResponse& answer) {
  IpcResponse response;
  response.headers = cors_headers();
  // Picks by alternative: JSON text and bytes are sent as given with kind "ok", while a
  // ResponseError is dumped to JSON with kind "error". All three keep status 200.
  std::visit(
      [&response](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, ResponseJson>) {
          response.headers.add("Content-Type", std::string(kJson));
          response.headers.add(std::string(kResponseKindHeader), "ok");
          response.body = to_bytes(value.text);
        } else if constexpr (std::is_same_v<T, ResponseBytes>) {
          response.headers.add("Content-Type", std::string(kOctetStream));
          response.headers.add(std::string(kResponseKindHeader), "ok");
          response.body = value.bytes;
        } else {
          response.headers.add("Content-Type", std::string(kJson));
          response.headers.add(std::string(kResponseKindHeader), "error");
          response.body = to_bytes(dump_json(value.value));
        }
      },
      answer);
  return response;
}

Result<CommandCall> decode_script_message(std::string_view text, std::string_view page_url) {
  auto parsed = parse_json_strict(text);
  // Parse failures get the same "invalid ipc message: " prefix as the member checks below.
  if (!parsed.ok()) return message_error(parsed.error());
  const json& message = *parsed;
  if (!message.is_object()) {
    return message_error("expected an object, found " + std::string(json_type_name(message)));
  }
  static constexpr std::array<std::string_view, 6> kMembers = {
      "cmd", "callback", "error", "payload", "options", kInvokeKeyMember};
  // This pass rejects any member outside the six known names; the next requires all of them except
  // "options".
  for (const auto& [name, value] : message.items()) {
    if (std::find(kMembers.begin(), kMembers.end(), name) == kMembers.end()) {
      return message_error("unknown member `" + name + "`");
    }
  }
  for (const std::string_view member : kMembers) {
    if (member != "options" && !message.contains(member)) {
      return message_error("missing member `" + std::string(member) + "`");
    }
  }

  CommandCall call;
  // operator[] on a const object needs the key to exist, which the required-member pass guarantees
  // for each member read here.
  const json& cmd = message["cmd"];
  if (!cmd.is_string()) {
    return message_error("member `cmd` must be a string, found " +
                         std::string(json_type_name(cmd)));
  }
  call.cmd = cmd.get<std::string>();
  auto callback = message_u32(message["callback"], "callback");
  if (!callback.ok()) return std::move(callback).take_error();
  call.callback = *callback;
  auto error = message_u32(message["error"], "error");
  if (!error.ok()) return std::move(error).take_error();
  call.error = *error;
  const json& key = message[std::string(kInvokeKeyMember)];
  if (!key.is_string()) {
    return message_error("member `" + std::string(kInvokeKeyMember) + "` must be a string, found " +
                         std::string(json_type_name(key)));
  }
  call.invoke_key = key.get<std::string>();

  if (const auto options = message.find("options");
      options != message.end() && !options->is_null()) {
    if (!options->is_object()) {
      return message_error("member `options` must be an object or null, found " +
                           std::string(json_type_name(*options)));
    }
    for (const auto& [name, value] : options->items()) {
      if (name == "headers") {
        auto headers = message_headers(value);
        if (!headers.ok()) return std::move(headers).take_error();
        call.headers = std::move(headers).value();
      } else if (name == "customProtocolIpcBlocked") {
        if (!value.is_boolean()) {
          return message_error("member `options.customProtocolIpcBlocked` must be a boolean");
        }
      } else {
        return message_error("unknown member `options." + name + "`");
      }
    }
  }

  // The page address is parsed after the message, so a malformed message is reported before a bad
  // address.
  auto url = parse_url(page_url);
  if (!url) {
    return message_error("the page address " + json_quote(page_url) + " is not a valid URL");
  }
  call.call_url = std::move(*url);
  // The payload may be any JSON value, null included; calls from this channel never carry a bytes
  // body.
  call.body = message["payload"];
  return call;
}

std::string console_error_script(std::string_view message) {
  // Repairing UTF-8 first and escaping the dump makes the argument a quoted JSON string that
  // evaluates to the message.
  return "console.error(" + script_safe_json(json(repair_utf8(message))) + ")";
}

std::string script_safe_json(const json& value) { return escape_json_for_script(dump_json(value)); }

std::string js_single_quoted(std::string_view raw) {
  // Invalid UTF-8 is repaired first, so the U+2028/U+2029 test below sees well-formed sequences.
  const std::string text = is_valid_utf8(raw) ? std::string(raw) : repair_utf8(raw);
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Order matters: '\n' and '\r' get short escapes before the general control-byte branch, which
    // would give "\x0A"; '<' becomes "\x3C" there.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\'') {
      out += "\\'";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '<' || byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

Result<std::string> run_callback_script(std::uint32_t id, std::string_view json_text) {
  JsonScan scan;
  // Validates without building a tree. An empty text fails here, so front() below always has a
  // byte to read.
  if (!json::sax_parse(json_text, &scan)) {
    return make_error("the answer is not valid JSON: " + scan.error());
  }
  // Example: a 20000-byte array goes through JSON.parse('...'), while a 20000-byte string or a
  // five-byte object stays a literal unless some key is "__proto__".
  const bool large_container = json_text.size() > kMaxLiteralAnswerBytes &&
                               (json_text.front() == '{' || json_text.front() == '[');
  if (large_container || scan.has_proto_key()) {
    // JSON.parse treats a "__proto__" key as an ordinary member, which an object literal would
    // not.
    return run_callback_prefix(id) + "JSON.parse(" + js_single_quoted(json_text) + "))";
  }
  return run_callback_prefix(id) + escape_json_for_script(json_text) + ")";
}

std::string answer_script(const CommandResponse& response, std::uint32_t callback,
                          std::uint32_t error) {
  // Bytes go to the success callback as a plain array of numbers, with no JSON check.
  if (const auto* bytes = std::get_if<ResponseBytes>(&response)) {
    return run_callback_prefix(callback) + byte_array_text(bytes->bytes) + ")";
  }
  const bool ok = std::holds_alternative<ResponseJson>(response);
  // The dumped error is kept in a named local so the string_view below stays valid through
  // run_callback_script.
  const std::string failure_text =
      ok ? std::string() : dump_json(std::get<ResponseError>(response).value);
  const std::string_view text =
      ok ? std::string_view(std::get<ResponseJson>(response).text) : std::string_view(failure_text);
  auto script = run_callback_script(ok ? callback : error, text);
  if (script.ok()) return std::move(script).value();
  // When the answer text is not valid JSON, the error callback receives the parser's message as a
  // JSON string instead, even for a success answer.
  return run_callback_prefix(error) + script_safe_json(json(script.error())) + ")";
}

bool invoke_key_matches(std::string_view expected, std::string_view given) noexcept {
  // Every byte of the longer text is visited whatever the contents.
  const std::size_t length = std::max(expected.size(), given.size());
  // A length mismatch alone makes difference non-zero. The shorter text is padded with zero bytes
  // so the loop still runs the full length: "ab" against "abc" compares three bytes and fails.
  unsigned difference = expected.size() == given.size() ? 0U : 1U;
  for (std::size_t i = 0; i < length; ++i) {
    const auto a = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0U;
    const auto b = i < given.size() ? static_cast<unsigned char>(given[i]) : 0U;
    difference |= a ^ b;
  }
  return difference == 0;
}

Result<const json*> CommandArgs::lookup(std::string_view key, bool optional) const {
  if (key.empty()) {
    // An empty key can only be satisfied as optional, where it reads as absent.
    if (optional) return static_cast<const json*>(nullptr);
    return make_error("command " + cmd_ +
                      " has an argument with no name with a non-optional value");
  }
  // The returned pointer refers into the CallBody that body_ points at, so that body must outlive
  // the result.
  const auto* payload = std::get_if<json>(body_);
  if (payload == nullptr) {
    return make_error("command " + cmd_ + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
  }
  // A non-object payload such as an array, string or null has no members, so every key is absent.
  if (payload->is_object()) {
    if (const auto member = payload->find(key); member != payload->end()) return &*member;
  }
  if (optional) return static_cast<const json*>(nullptr);
  return make_error("command " + cmd_ + " missing required key " + std::string(key));
}

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" + cmd_ +
                    "`: " + std::string(reason));
}

std::string CommandArgs::type_mismatch(std::string_view expected, const json& found) {
  return "invalid type: expected " + std::string(expected) + ", found " +
         std::string(json_type_name(found));
}

Result<std::int64_t> CommandArgs::read_signed(std::string_view key, const json& value,
                                              std::int64_t min, std::int64_t max) const {
  if (!value.is_number_integer()) return invalid(key, type_mismatch("an integer", value));
  // This check runs before the signed read because an unsigned value above max, such as 2^63 for
  // int64, would wrap to a negative number; for int8, 200 stops here.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
    return invalid(key, "integer " + dump_json(value) + " is out of range");
  }
  const auto number = value.get<std::int64_t>();
  if (number < min || number > max) {
    return invalid(key, "integer " + dump_json(value) + " is out of range");
  }
  return number;
}

Result<std::uint64_t> CommandArgs::read_unsigned(std::string_view key, const json& value,
                                                 std::uint64_t max) const {
  if (!value.is_number_integer()) return invalid(key, type_mismatch("an integer", value));
  // Negatives are rejected before the unsigned read, which would wrap -1 to 2^64-1 and pass the
  // range check for uint64.
  if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
    return invalid(key, "integer " + dump_json(value) + " is out of range");
  }
  const auto number = value.get<std::uint64_t>();
  // Example: 300 read as std::uint8_t exceeds the max of 255 and is rejected.
  if (number > max) return invalid(key, "integer " + dump_json(value) + " is out of range");
  return number;
}

}  // namespace sash
