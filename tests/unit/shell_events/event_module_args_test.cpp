/*
 * Tests how the event module reads the arguments of its listen, unlisten, emit and emit_to
 * commands from a CallBody. A parameterised suite checks the exact error text for each bad input.
 * Three plain tests check what valid bodies produce. The local read helper picks the reader by
 * command name and keeps only success or the error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/event_module.hpp"

namespace sash {
namespace {

using json = nlohmann::json;

// name becomes the generated test's name suffix, and error must match the reader's text exactly.
struct ArgCase {
  const char* name;
  std::string command;  // listen, unlisten, emit, emit_to
  CallBody body;
  std::string error;
};

// Any command other than listen and unlisten goes to read_emit_args, whose flag asks for a target
// only for emit_to.
Result<void> read(const std::string& command, const CallBody& body) {
  const CommandArgs args(command, body);
  if (command == "listen") {
    auto read = read_listen_args(args);
    if (!read) return std::move(read).take_error();
  } else if (command == "unlisten") {
    auto read = read_unlisten_args(args);
    if (!read) return std::move(read).take_error();
  } else {
    auto read = read_emit_args(args, command == "emit_to");
    if (!read) return std::move(read).take_error();
  }
  return {};
}

class EventArgErrors : public ::testing::TestWithParam<ArgCase> {};

TEST_P(EventArgErrors, RefusedWithTheCommandArgumentText) {
  const ArgCase& c = GetParam();
  Result<void> done = read(c.command, c.body);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), c.error);
}

// A valid target, a window labelled "main", shared by the cases that must fail on another key.
const json kWindowMain = {{"kind", "Window"}, {"label", "main"}};

// Event names allow only ASCII letters and digits plus "-", "/", ":" and "_", so a space, "!", "."
// or the UTF-8 "é" is refused. A key that is present but bad gets an error naming the key and
// command; a missing required key has its own wording. handler must fit an unsigned 32-bit value,
// so -1 and 4294967296 (2^32) are out of range. A bytes body is refused because keys can only be
// read from JSON.
INSTANTIATE_TEST_SUITE_P(
    Texts, EventArgErrors,
    ::testing::Values(
        ArgCase{"BadCharacter", "listen",
                json{{"event", "bad name!"}, {"target", kWindowMain}, {"handler", 1}},
                "invalid args `event` for command `listen`: Event name must include only "
                "alphanumeric characters, `-`, `/`, `:` and `_`."},
        ArgCase{"DotInName", "emit", json{{"event", "a.b"}},
                "invalid args `event` for command `emit`: Event name must include only "
                "alphanumeric characters, `-`, `/`, `:` and `_`."},
        ArgCase{"NonAsciiLetter", "unlisten", json{{"event", "caf\xc3\xa9"}, {"eventId", 1}},
                "invalid args `event` for command `unlisten`: Event name must include only "
                "alphanumeric characters, `-`, `/`, `:` and `_`."},
        ArgCase{"NameNotAString", "listen",
                json{{"event", 5}, {"target", kWindowMain}, {"handler", 1}},
                "invalid args `event` for command `listen`: invalid type: expected a string, "
                "found an integer"},
        ArgCase{"MissingEvent", "listen", json{{"target", kWindowMain}, {"handler", 1}},
                "command listen missing required key event"},
        ArgCase{"UnknownKind", "listen",
                json{{"event", "x"}, {"target", {{"kind", "Tray"}}}, {"handler", 1}},
                "invalid args `target` for command `listen`: unknown variant `Tray`, expected "
                "one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
        ArgCase{"LabelMissing", "listen",
                json{{"event", "x"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
                "invalid args `target` for command `listen`: missing field `label`"},
        ArgCase{"TargetNotAnObject", "emit_to", json{{"event", "x"}, {"target", "main"}},
                "invalid args `target` for command `emit_to`: invalid type: string, expected an "
                "event target object"},
        ArgCase{"NegativeHandler", "listen",
                json{{"event", "x"}, {"target", kWindowMain}, {"handler", -1}},
                "invalid args `handler` for command `listen`: integer -1 is out of range"},
        ArgCase{"HandlerTooLarge", "listen",
                json{{"event", "x"}, {"target", kWindowMain}, {"handler", 4294967296}},
                "invalid args `handler` for command `listen`: integer 4294967296 is out of range"},
        ArgCase{"MissingHandler", "listen", json{{"event", "x"}, {"target", kWindowMain}},
                "command listen missing required key handler"},
        ArgCase{"EventIdNotANumber", "unlisten", json{{"event", "x"}, {"eventId", "3"}},
                "invalid args `eventId` for command `unlisten`: invalid type: expected an "
                "integer, found a string"},
        ArgCase{"EmitToWithoutTarget", "emit_to", json{{"event", "x"}},
                "command emit_to missing required key target"},
        ArgCase{"BytesPayload", "emit", std::vector<std::uint8_t>{1, 2},
                "command emit expected a value for key event but the IPC call used a bytes "
                "payload"}),
    [](const ::testing::TestParamInfo<ArgCase>& p) { return std::string(p.param.name); });

TEST(EventArgs, ListenReadsNameTargetAndHandler) {
  // 4294967295 is 2^32 − 1, the largest handler accepted; the event name's ":" and "/" are allowed
  // characters.
  const CallBody body = json{{"event", "sash://close-requested"},
                             {"target", {{"kind", "WebviewWindow"}, {"label", "main"}}},
                             {"handler", 4294967295U}};
  auto args = read_listen_args(CommandArgs("listen", body));
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->event, "sash://close-requested");
  EXPECT_EQ(args->target, (EventTarget{EventTarget::Kind::WebviewWindow, "main"}));
  EXPECT_EQ(args->handler, 4294967295U);
}

TEST(EventArgs, EmitPayloadIsOptionalAndKeptAsGiven) {
  // Without a payload key the payload is JSON null, and emit reads no target.
  auto bare = read_emit_args(CommandArgs("emit", CallBody{json{{"event", "ping"}}}), false);
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_TRUE(bare->payload.is_null());
  EXPECT_FALSE(bare->target.has_value());

  // The payload is kept as the given JSON, with "</script>" left unchanged at this stage.
  const CallBody body = json{{"event", "ping"},
                             {"target", {{"kind", "AnyLabel"}, {"label", "w"}}},
                             {"payload", {{"n", 1}, {"s", "</script>"}}}};
  auto full = read_emit_args(CommandArgs("emit_to", body), true);
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->payload, (json{{"n", 1}, {"s", "</script>"}}));
  ASSERT_TRUE(full->target.has_value());
  EXPECT_EQ(*full->target, (EventTarget{EventTarget::Kind::AnyLabel, "w"}));
}

TEST(EventArgs, UnlistenReadsTheIdentifier) {
  // The name uses every allowed punctuation character, and eventId becomes the unsigned event_id.
  auto args = read_unlisten_args(
      CommandArgs("unlisten", CallBody{json{{"event", "a-b/c:d_e"}, {"eventId", 7}}}));
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(args->event, "a-b/c:d_e");
  EXPECT_EQ(args->event_id, 7U);
}

}  // namespace
}  // namespace sash
