// Command calls: decoding both transports, the answer scripts, and the access decision.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_table.hpp"
#include "context/command_access.hpp"
#include "webview/ipc_codec.hpp"

namespace sash::bench {
namespace {

using json = nlohmann::json;

// Builds one POST request that both scheme benchmarks share. Only the content type and the body
// vary, so timing differences come from the body. The path carries the percent-encoded command
// name, and the invoke key, origin and callback and error ids travel as headers.
IpcSchemeRequest scheme_request(std::string_view content_type, std::vector<std::uint8_t> body) {
  IpcSchemeRequest request;
  request.method = "POST";
  request.path = "/plugin%3Awindow%7Cset_title";
  request.headers = {{"Content-Type", std::string(content_type)},
                     {"Sash-Invoke-Key", "k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3y"},
                     {"Origin", "sash://localhost"},
                     {"Sash-Callback", "3141592653"},
                     {"Sash-Error", "2718281828"}};
  request.body = std::move(body);
  return request;
}

// A failed decode stops the benchmark with its message instead of timing an error path.
void BM_DecodeIpcRequest(benchmark::State& state, const IpcSchemeRequest& request) {
  for (auto _ : state) {
    auto call = decode_ipc_request(request);
    if (!call.ok()) {
      state.SkipWithError(call.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(call);
  }
  // Throughput counts only body bytes: a 65,536-byte body over 1,000 iterations reports 65,536,000
  // bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.body.size()));
}

void BM_DecodeIpcRequestSmallJson(benchmark::State& state) {
  // The value holds non-ASCII text, so the JSON body contains multi-byte UTF-8.
  const std::string body =
      R"({"label":"main","value":"퀀도릿 — settings","options":{"a":[1,2,3]}})";
  BM_DecodeIpcRequest(state, scheme_request("application/json", {body.begin(), body.end()}));
}
BENCHMARK(BM_DecodeIpcRequestSmallJson);

void BM_DecodeIpcRequestBytes64k(benchmark::State& state) {
  std::vector<std::uint8_t> body(64 * 1024);
  // Because 131 is odd, i * 131 truncated to a byte visits all 256 values in every run of 256
  // positions; for example i = 2 gives 262, stored as 6.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 131);
  BM_DecodeIpcRequest(state, scheme_request("application/octet-stream", std::move(body)));
}
BENCHMARK(BM_DecodeIpcRequestBytes64k);

void BM_DecodeScriptMessage(benchmark::State& state) {
  // Serialized once, outside the loop, so only decoding is timed. Both ids are above 2^31 and fit
  // only as unsigned 32-bit values.
  const std::string text =
      json{{"cmd", "plugin:window|set_title"},
           {"callback", 3141592653U},
           {"error", 2718281828U},
           {"payload", {{"label", "main"}, {"value", "퀀도릿 — settings"}}},
           {"options", {{"headers", {{"X-Request", "1"}}}, {"customProtocolIpcBlocked", true}}},
           {"__SASH_INVOKE_KEY__", "k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3y"}}
          .dump();
  for (auto _ : state) {
    auto call = decode_script_message(text, "sash://localhost/index.html");
    if (!call.ok()) {
      state.SkipWithError(call.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(call);
  }
}
BENCHMARK(BM_DecodeScriptMessage);

// A JSON answer of about `size` bytes: an array of small records.
std::string answer_of_size(std::size_t size) {
  // Each pass serializes the whole array again, so building is quadratic in size. It runs once,
  // when the capture argument is evaluated, and never inside the timed loop.
  json items = json::array();
  while (items.dump().size() < size) {
    const auto n = items.size();
    // Every third record (ids 0, 3, 6, ...) has "done" set to true.
    items.push_back({{"id", n}, {"name", "item " + std::to_string(n)}, {"done", n % 3 == 0}});
  }
  return items.dump();
}

void BM_AnswerScript(benchmark::State& state, const std::string& text) {
  // The response is built before the loop, so only script construction is timed. Throughput counts
  // the answer text.
  const CommandResponse response = ResponseJson{text};
  for (auto _ : state) {
    std::string script = answer_script(response, 3141592653U, 2718281828U);
    benchmark::DoNotOptimize(script);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK_CAPTURE(BM_AnswerScript, small, std::string(R"({"title":"퀀도릿","ok":true})"));
// Over the literal limit, so the answer goes through JSON.parse with a quoted string.
BENCHMARK_CAPTURE(BM_AnswerScript, json_20k, answer_of_size(20 * 1024));

void BM_AnswerScriptBytes(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(20 * 1024);
  // 7 is odd, so every 256-byte block holds all byte values; the 20 KiB buffer is 80 such blocks.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  const CommandResponse response = ResponseBytes{bytes};
  for (auto _ : state) {
    std::string script = answer_script(response, 1, 2);
    benchmark::DoNotOptimize(script);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_AnswerScriptBytes);

// Function-local static: the generated table is built once, on first use, outside any timed loop,
// and every decide-call benchmark shares it.
const AccessTable& generated_table() {
  static const AccessTable table = build_generated_access_table();
  return table;
}

void BM_DecideCall(benchmark::State& state, std::string_view key, bool local) {
  const AccessTable& table = generated_table();
  const Url remote_url = *parse_url("https://kwondorit.brontile.com/app/page");
  // Both captures use the same key and differ only in this origin; their names record the expected
  // outcome.
  const CallOrigin origin =
      local ? origin_of_call(local_content_origin()) : origin_of_call(remote_url);
  for (auto _ : state) {
    DispatchDecision decision = decide_call(table, key, "main", "main", origin, catalog_lookup);
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK_CAPTURE(BM_DecideCall, granted_local, std::string_view("plugin:window|set_title"), true);
BENCHMARK_CAPTURE(BM_DecideCall, refused_remote, std::string_view("plugin:window|set_title"),
                  false);

// Times origin_of_call by itself, so its share of the remote decide-call case can be told apart.
void BM_OriginOfCall(benchmark::State& state) {
  const Url url = *parse_url("https://kwondorit.brontile.com/app/page");
  for (auto _ : state) {
    CallOrigin origin = origin_of_call(url);
    benchmark::DoNotOptimize(origin);
  }
}
BENCHMARK(BM_OriginOfCall);

}  // namespace
}  // namespace sash::bench
