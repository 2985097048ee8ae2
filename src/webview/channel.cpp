/*
 * Streams numbered messages from the shell into a page callback by evaluating scripts through the
 * channel's evaluator. JSON up to 8191 bytes and byte bodies under 1024 bytes are written straight
 * into the script. Larger bodies are parked in a ChannelDataQueue under a fresh data identifier,
 * and the script asks the page to invoke the fetch command with that identifier in the
 * Sash-Channel-Id header, which fetch_channel_data answers by taking the body out exactly once.
 * Each Channel numbers its sends from 0, and its destructor sends an end mark carrying the count
 * of messages sent.
 */
#include "webview/channel.hpp"

#include <charconv>

namespace sash {
namespace {

// Shared by every queue, so data identifiers are unique across queues; relaxed ordering is enough
// because only distinctness matters. The unsigned counter wraps after 2^32 stores.
std::atomic<std::uint32_t> g_data_ids{0};

constexpr std::string_view kRunCallback = "window.__SASH_INTERNALS__.runCallback(";

// Accepts only bytes 0x21 to 0x7E, so spaces, controls and non-ASCII bytes fail whether char is
// signed or not; the empty string passes here and is rejected by parse_u32.
bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < '\x21' || c > '\x7e') return false;
  }
  return true;
}

// The whole text must be decimal digits: from_chars takes no sign or whitespace, "12a" stops early
// and fails the end check, and "4294967296" reports out of range. Leading zeros pass, so "007"
// gives 7.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value) {
  // Strings are shown raw in the error, other JSON as its dump, so 5 appears as `5`.
  const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
  const auto fail = [&] {
    return make_error("invalid channel value `" + shown +
                      "`, expected a string in the `__CHANNEL__:ID` format");
  };
  if (!value.is_string()) return fail();
  const std::string_view text = value.get_ref<const std::string&>();
  // "__CHANNEL__:42" gives 42; "__CHANNEL__:" leaves empty text, which parse_u32 rejects.
  if (!text.starts_with(kChannelArgumentPrefix)) return fail();
  const auto id = parse_u32(text.substr(kChannelArgumentPrefix.size()));
  if (!id) return fail();
  return *id;
}

std::uint32_t ChannelDataQueue::store(ChannelBody body) {
  // The identifier is drawn before the lock is taken; insert_or_assign replaces any body still
  // stored under the same identifier.
  const std::uint32_t id = g_data_ids.fetch_add(1, std::memory_order_relaxed);
  const std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, std::move(body));
  return id;
}

// Removal makes each body retrievable once; a second take of the same identifier returns nothing.
std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t id) {
  const std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  ChannelBody body = std::move(it->second);
  entries_.erase(it);
  return body;
}

Result<ChannelBody> fetch_channel_data(ChannelDataQueue& queue,
                                       const std::optional<std::string>& header) {
  // An absent header and an unparsable one give the same error.
  if (!header || !is_visible_ascii(*header)) return make_error("missing channel id header");
  const auto id = parse_u32(*header);
  if (!id) return make_error("missing channel id header");
  auto body = queue.take(*id);
  if (!body) return make_error("data not found");
  return std::move(*body);
}

Channel::Channel(std::uint32_t id, ChannelDataQueue& queue, Evaluator evaluate)
    : id_(id), queue_(&queue), evaluate_(std::move(evaluate)) {}

// The end index is the number of sends so far: after indices 0, 1 and 2 it carries 3.
Channel::~Channel() { evaluate_(channel_end_script(id_, index_.load())); }

void Channel::send_json(std::string json_text) { send(std::move(json_text)); }

void Channel::send_bytes(std::vector<std::uint8_t> bytes) { send(std::move(bytes)); }

void Channel::send(ChannelBody body) {
  // fetch_add gives concurrent senders distinct indices even if their scripts are evaluated in
  // another order.
  const std::uint64_t index = index_.fetch_add(1);
  // Limits differ by one in form: JSON of exactly 8191 bytes goes inline, while a 1024-byte body
  // is queued.
  if (const auto* json = std::get_if<std::string>(&body); json && json->size() <= kMaxInlineJsonBytes) {
    evaluate_(channel_inline_json_script(id_, *json, index));
    return;
  }
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&body);
      bytes && bytes->size() < kInlineBytesLimit) {
    evaluate_(channel_inline_bytes_script(id_, *bytes, index));
    return;
  }
  // The body is moved into the queue; only its data identifier travels in the script.
  const std::uint32_t data_id = queue_->store(std::move(body));
  evaluate_(channel_fetch_script(id_, data_id, index));
}

std::string channel_inline_json_script(std::uint32_t channel, std::string_view json,
                                       std::uint64_t index) {
  // The JSON text is spliced in unchanged as a script expression.
  return std::string(kRunCallback) + std::to_string(channel) + ", { message: " + std::string(json) +
         ", index: " + std::to_string(index) + " })";
}

std::string channel_inline_bytes_script(std::uint32_t channel, const std::vector<std::uint8_t>& bytes,
                                        std::uint64_t index) {
  // Bytes become a decimal array, e.g. {1, 255} gives "[1,255]", an empty body "[]".
  std::string list = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) list += ',';
    list += std::to_string(bytes[i]);
  }
  list += ']';
  return std::string(kRunCallback) + std::to_string(channel) + ", { message: new Uint8Array(" + list +
         ").buffer, index: " + std::to_string(index) + " })";
}

std::string channel_fetch_script(std::uint32_t channel, std::uint32_t data_id, std::uint64_t index) {
  // The fetched response becomes the message, under the index reserved when sending.
  return "window.__SASH_INTERNALS__.invoke('" + std::string(kChannelFetchKey) + "', null, { headers: { '" +
         std::string(kChannelIdHeader) + "': '" + std::to_string(data_id) + "' } })"
         ".then((response) => " + std::string(kRunCallback) + std::to_string(channel) +
         ", { message: response, index: " + std::to_string(index) + " }))"
         ".catch(console.error)";
}

std::string channel_end_script(std::uint32_t channel, std::uint64_t index) {
  return std::string(kRunCallback) + std::to_string(channel) + ", { end: true, index: " +
         std::to_string(index) + " })";
}

}  // namespace sash
