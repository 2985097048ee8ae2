/*
 * Tests channel helpers. parse_channel_argument reads "__CHANNEL__:ID" values. ChannelDataQueue
 * with fetch_channel_data hands each stored entry out once. Channel sends messages to a page
 * callback as scripts. Small JSON and byte messages go inline, while large ones are stored in the
 * queue and the page is told to fetch them by id. Every message has a running index, and
 * destroying the channel sends a final end message.
 */
#include <gtest/gtest.h>

#include "webview/channel.hpp"

namespace sash {
namespace {

TEST(ChannelArgument, ParsesTheChannelForm) {
  // The accepted range is 0 through 4294967295, the full u32 range.
  EXPECT_EQ(*parse_channel_argument("__CHANNEL__:0"), 0U);
  EXPECT_EQ(*parse_channel_argument("__CHANNEL__:4294967295"), 4294967295U);
  // Rejected forms: empty id, negative, one past u32, trailing junk, wrong prefix, and a number
  // that is not a string.
  const char* bad[] = {R"("__CHANNEL__:")", R"("__CHANNEL__:-1")", R"("__CHANNEL__:4294967296")",
                       R"("__CHANNEL__:12x")", R"("CHANNEL:12")", R"(12)"};
  for (const char* json : bad) {
    const auto value = nlohmann::json::parse(json);
    const auto parsed = parse_channel_argument(value);
    ASSERT_FALSE(parsed.ok()) << json;
    // The error shows a string's contents without quotes, and any other value as its JSON dump.
    const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
    EXPECT_EQ(parsed.error(), "invalid channel value `" + shown +
                                  "`, expected a string in the `__CHANNEL__:ID` format");
  }
}

// The first fetch removes the entry, so a second fetch of the same id reports "data not found".
TEST(ChannelDataQueue, FetchTakesAnEntryOnce) {
  ChannelDataQueue queue;
  const auto id = queue.store(std::string("[1,2,3]"));
  const auto first = fetch_channel_data(queue, std::to_string(id));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(std::get<std::string>(*first), "[1,2,3]");
  const auto second = fetch_channel_data(queue, std::to_string(id));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "data not found");
}

TEST(ChannelDataQueue, RejectsAMissingOrMalformedHeader) {
  ChannelDataQueue queue;
  // An absent, empty, spaced, signed, non-digit or out-of-range header all give the same error.
  // "99999999999" is larger than a u32 can hold.
  const std::optional<std::string> headers[] = {std::nullopt, "", "abc", "1 2", "-1", "99999999999",
                                                "\x01"};
  for (const auto& header : headers) {
    const auto result = fetch_channel_data(queue, header);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "missing channel id header") << header.value_or("<absent>");
  }
}

// JSON and byte entries draw from one counter, so consecutive stores get consecutive ids.
TEST(ChannelDataQueue, DataIdentifiersIncrease) {
  ChannelDataQueue queue;
  const auto a = queue.store(std::string("1"));
  const auto b = queue.store(std::vector<std::uint8_t>{1});
  EXPECT_EQ(b, a + 1);
}

struct Recorded {
  std::vector<std::string> scripts;
};

TEST(Channel, SendsSmallMessagesInlineAndLargeOnesThroughTheQueue) {
  ChannelDataQueue queue;
  Recorded out;
  // With the quotes, these are 8191 and 8192 characters long: the last inline JSON size and the
  // first queued one.
  const std::string json_8191 = "\"" + std::string(8189, 'a') + "\"";
  const std::string json_8192 = "\"" + std::string(8190, 'a') + "\"";
  {
    // The inner scope ends the channel's life, which sends the end message. That is why five
    // scripts come from four sends.
    Channel channel(77, queue, [&](std::string s) { out.scripts.push_back(std::move(s)); });
    channel.send_json(json_8191);
    channel.send_json(json_8192);
    // Bytes follow the same pattern: 1023 are sent inline and 1024 are queued.
    channel.send_bytes(std::vector<std::uint8_t>(1023, 7));
    channel.send_bytes(std::vector<std::uint8_t>(1024, 9));
  }
  ASSERT_EQ(out.scripts.size(), 5U);
  EXPECT_EQ(out.scripts[0], channel_inline_json_script(77, json_8191, 0));
  EXPECT_NE(out.scripts[1].find("plugin:__SASH_CHANNEL__|fetch"), std::string::npos);
  EXPECT_NE(out.scripts[1].find("index: 1 }"), std::string::npos);
  EXPECT_EQ(out.scripts[2], channel_inline_bytes_script(77, std::vector<std::uint8_t>(1023, 7), 2));
  EXPECT_NE(out.scripts[3].find("'Sash-Channel-Id'"), std::string::npos);
  EXPECT_NE(out.scripts[3].find("index: 3 }"), std::string::npos);
  EXPECT_EQ(out.scripts[4], "window.__SASH_INTERNALS__.runCallback(77, { end: true, index: 4 })");

  // The two queued bodies are exactly the large messages, each fetchable once.
  const auto id_of = [](const std::string& script) {
    // Reads the id between the quotes after 'Sash-Channel-Id': '. This depends on the exact text
    // that channel_fetch_script produces.
    const auto at = script.find("'Sash-Channel-Id': '") + std::string("'Sash-Channel-Id': '").size();
    return script.substr(at, script.find('\'', at) - at);
  };
  const auto json_body = fetch_channel_data(queue, id_of(out.scripts[1]));
  ASSERT_TRUE(json_body.ok());
  EXPECT_EQ(std::get<std::string>(*json_body), json_8192);
  const auto byte_body = fetch_channel_data(queue, id_of(out.scripts[3]));
  ASSERT_TRUE(byte_body.ok());
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*byte_body), std::vector<std::uint8_t>(1024, 9));
}

// Pins the exact script texts. Bytes become a Uint8Array buffer, and a fetch invokes the fetch
// command with the id header before passing the response and index to runCallback.
TEST(Channel, ScriptsCarryTheMessageAndItsIndex) {
  EXPECT_EQ(channel_inline_json_script(5, R"({"a":1})", 3),
            R"(window.__SASH_INTERNALS__.runCallback(5, { message: {"a":1}, index: 3 }))");
  EXPECT_EQ(channel_inline_bytes_script(5, {0, 255}, 0),
            "window.__SASH_INTERNALS__.runCallback(5, { message: new Uint8Array([0,255]).buffer, index: 0 })");
  EXPECT_EQ(channel_fetch_script(5, 9, 2),
            "window.__SASH_INTERNALS__.invoke('plugin:__SASH_CHANNEL__|fetch', null, { headers: { "
            "'Sash-Channel-Id': '9' } }).then((response) => "
            "window.__SASH_INTERNALS__.runCallback(5, { message: response, index: 2 })).catch(console.error)");
}

}  // namespace
}  // namespace sash
