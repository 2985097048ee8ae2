// Parsers and encoders on the call path: URLs, window definitions, Z85.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.hpp"
#include "base/z85.hpp"
#include "context/window_definition.hpp"

namespace sash::bench {
namespace {

// The parse result goes unchecked, so a failing parse is timed like a successful one.
void BM_ParseUrl(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    auto url = parse_url(text);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK_CAPTURE(BM_ParseUrl, local_content, std::string_view("sash://localhost/index.html"));
BENCHMARK_CAPTURE(BM_ParseUrl, hosted_with_query,
                  std::string_view("https://kwondorit.brontile.com:8443/app/settings/profile"
                                   "?tab=2&lang=ko#section-3"));
// Combines user info, a mixed-case host, dot segments and percent escapes in the path and query.
BENCHMARK_CAPTURE(BM_ParseUrl, percent_and_dots,
                  std::string_view("http://User:Pw@Example.COM/a/./b/../c%20d/%7Efile?q=%41#f"));

// The first failure ends the benchmark with the parser's message, so a broken fixture does not
// pass as a fast error path.
void BM_ParseWindowDefinition(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    auto definition = parse_window_definition(text);
    if (!definition.ok()) {
      state.SkipWithError(definition.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(definition);
  }
}
BENCHMARK_CAPTURE(BM_ParseWindowDefinition, minimal,
                  std::string_view(R"({"label":"settings","url":"settings.html"})"));
BENCHMARK_CAPTURE(BM_ParseWindowDefinition, typical, std::string_view(R"({
  "label": "main",
  "url": "https://kwondorit.brontile.com/",
  "title": "퀀도릿",
  "width": 1280, "height": 820,
  "minWidth": 720, "minHeight": 480,
  "center": true,
  "resizable": true,
  "fullscreen": false,
  "decorations": true,
  "visible": true,
  "focus": true,
  "theme": "Dark",
  "backgroundColor": "#1e1e2e",
  "preventOverflow": {"width": 10, "height": 20},
  "userAgent": "Kwondorit/1.0",
  "zoomHotkeysEnabled": false,
  "dragDropEnabled": true
})"));

// 251 is odd, so each run of 256 bytes holds every value; i = 0 gives 17, and i = 1 gives 268,
// stored as 12.
std::vector<std::uint8_t> pattern_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 251 + 17);
  return bytes;
}

void BM_Z85Encode(benchmark::State& state) {
  // The size is the Arg registered below: 32 bytes or 64 KiB.
  const auto bytes = pattern_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto text = z85_encode(bytes);
    benchmark::DoNotOptimize(text);
  }
  // Throughput counts input bytes, not the longer encoded text.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Z85Encode)->Arg(32)->Arg(64 * 1024);

}  // namespace
}  // namespace sash::bench
