// Built-in content: table lookup with decompression, the local scheme's whole answer, sniffing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "content_fixture.hpp"
#include "context/content_table.hpp"
#include "webview/content_scheme.hpp"
#include "webview/sniff.hpp"

namespace sash::bench {
namespace {

// Origin passed to every content_scheme_response call in this file.
constexpr std::string_view kLocalOrigin = "sash://localhost";

// SetBytesProcessed takes a signed 64-bit count.
std::int64_t signed_size(std::size_t size) { return static_cast<std::int64_t>(size); }

// The table this build actually ships (the placeholder page).
void BM_BuiltinTableGetIndex(benchmark::State& state) {
  // Wraps the data this build ships, so the numbers reflect the placeholder page rather than the
  // fixture.
  const ContentTable table(builtin_content_data());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto body = table.get("/index.html");
    // Sums the sizes actually returned, so a miss adds 0 and an absent key reports no throughput.
    bytes += body ? body->size() : 0;
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(signed_size(bytes));
}
BENCHMARK(BM_BuiltinTableGetIndex);

void BM_TableGet(benchmark::State& state, std::string_view key) {
  const FixtureContent& content = typical_front_end();
  // The table wraps the fixture's data; the fixture is a function static, so it outlives the
  // table.
  const ContentTable table = content.table();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto body = table.get(key);
    bytes += body ? body->size() : 0;
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(signed_size(bytes));
  // The uncompressed size sits next to the throughput; it is 0 for an absent key.
  state.counters["plain_bytes"] = static_cast<double>(content.plain_size(key));
}
BENCHMARK_CAPTURE(BM_TableGet, index_html_4k, std::string_view("/index.html"));
BENCHMARK_CAPTURE(BM_TableGet, app_js_256k, std::string_view("/app.js"));
BENCHMARK_CAPTURE(BM_TableGet, absent_key, std::string_view("/nothing/here.png"));

void BM_SchemeResponse(benchmark::State& state, std::string_view url) {
  // The table is built once per benchmark run, outside the loop; each iteration produces a full
  // scheme response for the URL.
  const ContentTable table = typical_front_end().table();
  for (auto _ : state) {
    SchemeResponse response = content_scheme_response(url, table, kLocalOrigin);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK_CAPTURE(BM_SchemeResponse, root, std::string_view("sash://localhost/"));
BENCHMARK_CAPTURE(BM_SchemeResponse, index_html, std::string_view("sash://localhost/index.html"));
BENCHMARK_CAPTURE(BM_SchemeResponse, app_js_256k, std::string_view("sash://localhost/app.js"));
// An unknown path is answered with index.html (every candidate key is tried first).
BENCHMARK_CAPTURE(BM_SchemeResponse, miss_falls_back_to_index,
                  std::string_view("sash://localhost/settings/profile?tab=2"));

// A table without index.html, where an unknown path ends in the not-found answer.
void BM_SchemeResponseNotFound(benchmark::State& state) {
  // Static, so the one-file fixture is compressed and hashed only once. Its table has no
  // /index.html, which leaves no fallback page.
  static const FixtureContent content({{"/app.js", sample_script(1024)}});
  const ContentTable table = content.table();
  for (auto _ : state) {
    SchemeResponse response =
        content_scheme_response("sash://localhost/missing.png", table, kLocalOrigin);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_SchemeResponseNotFound);

void BM_ToWebViewResponse(benchmark::State& state) {
  // Built once, so the loop times only the conversion of an already built response.
  const SchemeResponse response = content_scheme_response(
      "sash://localhost/index.html", typical_front_end().table(), kLocalOrigin);
  for (auto _ : state) {
    WebViewResponse converted = to_webview_response(response);
    benchmark::DoNotOptimize(converted);
  }
}
BENCHMARK(BM_ToWebViewResponse);

// Copies the characters of the text as bytes.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The content is captured by value when the benchmark is registered, and is reused unchanged in
// every iteration.
void BM_Sniff(benchmark::State& state, std::vector<std::uint8_t> content) {
  for (auto _ : state) {
    std::string_view type = sniff_content_type(content);
    benchmark::DoNotOptimize(type);
  }
}
BENCHMARK_CAPTURE(BM_Sniff, html, bytes_of("<!DOCTYPE html><html><head><title>x</title>"));
// The standard 8-byte PNG signature, followed by the IHDR chunk's length (13) and its type.
BENCHMARK_CAPTURE(BM_Sniff, png,
                  std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                            0x0D, 'I', 'H', 'D', 'R'});
// Nothing matches, so every row of the table is tried.
BENCHMARK_CAPTURE(BM_Sniff, script_no_match, bytes_of(sample_script(4096)));

// HTML bodies pass through the UTF-8 repair before they are answered.
void BM_RepairUtf8(benchmark::State& state) {
  // A roughly 4 KiB page from the fixture generator; each iteration counts the page's full size.
  const std::string html = sample_html(4 * 1024);
  for (auto _ : state) {
    std::string repaired = repair_utf8(html);
    benchmark::DoNotOptimize(repaired);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_RepairUtf8);

// Uses the same input as BM_RepairUtf8, so the two compare a check alone against a repair.
void BM_IsValidUtf8(benchmark::State& state) {
  const std::string html = sample_html(4 * 1024);
  for (auto _ : state) {
    bool valid = is_valid_utf8(html);
    benchmark::DoNotOptimize(valid);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(html.size()));
}
BENCHMARK(BM_IsValidUtf8);

}  // namespace
}  // namespace sash::bench
