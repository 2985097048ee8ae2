#pragma once
// The wire format of command calls: decoding what pages send over the "ipc" scheme and the
// script-message channel, building the scheme's responses and the answer scripts, and reading
// a command's typed arguments.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "base/url.hpp"

namespace sash {

inline constexpr std::string_view kBridgeObject = "__SASH_INTERNALS__";
inline constexpr std::string_view kCallbackHeader = "Sash-Callback";
inline constexpr std::string_view kErrorHeader = "Sash-Error";
inline constexpr std::string_view kInvokeKeyHeader = "Sash-Invoke-Key";
inline constexpr std::string_view kResponseKindHeader = "Sash-Response";
inline constexpr std::string_view kInvokeKeyMember = "__SASH_INVOKE_KEY__";
inline constexpr std::string_view kWrongInvokeKeyLine =
    "sash: dropped a command call with a wrong invoke key";
// JSON answers longer than this (objects and arrays) reach the page through JSON.parse.
inline constexpr std::size_t kMaxLiteralAnswerBytes = 10240;

struct Header {
  std::string name;
  std::string value;
  friend bool operator==(const Header&, const Header&) = default;
};

// Request or response headers in arrival order; names compare case-insensitively.
class HeaderMap {
 public:
  HeaderMap() = default;
  HeaderMap(std::initializer_list<Header> headers) : entries_(headers) {}

  void add(std::string name, std::string value);
  // The first value under `name`, ignoring case.
  [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
  [[nodiscard]] const std::vector<Header>& entries() const noexcept { return entries_; }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  friend bool operator==(const HeaderMap&, const HeaderMap&) = default;

 private:
  std::vector<Header> entries_;
};

using CallBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// A decoded command call, whichever transport brought it.
struct CommandCall {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Url call_url;
  CallBody body;
  HeaderMap headers;
  std::string invoke_key;
};

// What the web view reports about one request of the "ipc" scheme.
struct IpcSchemeRequest {
  std::string method;
  std::string path;  // the URL's path, still percent-encoded ("/plugin%3Awindow%7Ctitle")
  HeaderMap headers;
  std::vector<std::uint8_t> body;
};

struct IpcResponse {
  std::uint16_t status = 200;
  HeaderMap headers;
  std::vector<std::uint8_t> body;
};

// A command's answer: success as JSON text, success as raw bytes, or failure as a JSON value.
struct ResponseJson {
  std::string text;
};
struct ResponseBytes {
  std::vector<std::uint8_t> bytes;
};
struct ResponseError {
  nlohmann::json value;
};
using CommandResponse = std::variant<ResponseJson, ResponseBytes, ResponseError>;

// Tabs and the printable ASCII range, the only bytes a header value may hold to be read.
[[nodiscard]] bool is_visible_ascii(std::string_view text) noexcept;

// Decodes a POST of the "ipc" scheme; the error is the text the page receives with status 500.
[[nodiscard]] Result<CommandCall> decode_ipc_request(const IpcSchemeRequest& request);

// The response to a request that is no POST: 200 for OPTIONS, 405 for everything else. Nothing
// for POST, which goes on to decoding.
[[nodiscard]] std::optional<IpcResponse> ipc_method_response(std::string_view method);
// 500 with the text as plain text (decoding failures, a missing web view).
[[nodiscard]] IpcResponse ipc_failure_response(std::string_view message);
[[nodiscard]] IpcResponse ipc_no_webview_response();
// 200 with the answer and the response-kind header "ok" or "error".
[[nodiscard]] IpcResponse ipc_answer_response(const CommandResponse& response);

// Decodes one text posted to the "ipc" script-message handler. `page_url` is the web view's
// current address, which becomes the call URL.
[[nodiscard]] Result<CommandCall> decode_script_message(std::string_view text,
                                                        std::string_view page_url);
// What the page gets instead of an answer when its message could not be decoded.
[[nodiscard]] std::string console_error_script(std::string_view message);

// JSON text that is also safe to place inside evaluated script: "<", U+2028 and U+2029 are
// escaped, invalid UTF-8 is replaced.
[[nodiscard]] std::string script_safe_json(const nlohmann::json& value);
// The text as a single-quoted JavaScript string literal that nothing inside can end.
[[nodiscard]] std::string js_single_quoted(std::string_view text);

// "window.__SASH_INTERNALS__.runCallback(id, data)" for a JSON text; fails when the text is
// not valid JSON.
[[nodiscard]] Result<std::string> run_callback_script(std::uint32_t id, std::string_view json_text);
// The script that answers a call over the script-message channel. When the answer cannot be
// formed, the error callback receives the reason instead.
[[nodiscard]] std::string answer_script(const CommandResponse& response, std::uint32_t callback,
                                        std::uint32_t error);

// Compares in time independent of where the texts differ.
[[nodiscard]] bool invoke_key_matches(std::string_view expected, std::string_view given) noexcept;

// A command's named arguments, read from the call's payload.
class CommandArgs {
 public:
  CommandArgs(std::string_view cmd, const CallBody& body) : cmd_(cmd), body_(&body) {}

  // The member `key` of the payload as T.
  template <class T>
  [[nodiscard]] Result<T> get(std::string_view key) const {
    auto value = lookup(key, /*optional=*/false);
    if (!value.ok()) return std::move(value).take_error();
    return convert<T>(key, **value);
  }

  // Like get, but an absent or null member is nothing.
  template <class T>
  [[nodiscard]] Result<std::optional<T>> get_optional(std::string_view key) const {
    auto value = lookup(key, /*optional=*/true);
    if (!value.ok()) return std::move(value).take_error();
    if (*value == nullptr || (*value)->is_null()) return std::optional<T>{};
    auto converted = convert<T>(key, **value);
    if (!converted.ok()) return std::move(converted).take_error();
    return std::optional<T>{std::move(converted).value()};
  }

  [[nodiscard]] const CallBody& body() const noexcept { return *body_; }
  [[nodiscard]] const std::string& cmd() const noexcept { return cmd_; }

 private:
  // The member, or nullptr when it is absent and `optional` allows that.
  [[nodiscard]] Result<const nlohmann::json*> lookup(std::string_view key, bool optional) const;
  [[nodiscard]] Error invalid(std::string_view key, std::string_view reason) const;
  [[nodiscard]] Result<std::int64_t> read_signed(std::string_view key, const nlohmann::json& value,
                                                 std::int64_t min, std::int64_t max) const;
  [[nodiscard]] Result<std::uint64_t> read_unsigned(std::string_view key,
                                                    const nlohmann::json& value,
                                                    std::uint64_t max) const;

  template <class T>
  [[nodiscard]] Result<T> convert(std::string_view key, const nlohmann::json& value) const {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
      return value;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) return invalid(key, type_mismatch("a boolean", value));
      return value.get<bool>();
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      auto number =
          read_signed(key, value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      if (!number.ok()) return std::move(number).take_error();
      return static_cast<T>(*number);
    } else if constexpr (std::is_integral_v<T>) {
      auto number = read_unsigned(key, value, std::numeric_limits<T>::max());
      if (!number.ok()) return std::move(number).take_error();
      return static_cast<T>(*number);
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!value.is_number()) return invalid(key, type_mismatch("a number", value));
      return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) return invalid(key, type_mismatch("a string", value));
      return value.get<std::string>();
    } else {
      try {
        return value.get<T>();
      } catch (const nlohmann::json::exception& e) {
        return invalid(key, e.what());
      }
    }
  }

  [[nodiscard]] static std::string type_mismatch(std::string_view expected,
                                                 const nlohmann::json& found);

  std::string cmd_;
  const CallBody* body_;
};

}  // namespace sash
