/*
 * Decodes one whole in-memory brotli stream by feeding it to the streaming decoder in pieces of at
 * most 4096 bytes. Each decoder call writes into a 4096-byte window, and the bytes it produces are
 * appended to the result. A unique_ptr with a custom deleter frees the decoder on every return.
 * Decoder creation failure, decoder errors, truncated input and bytes after the end of the stream
 * all give an empty optional.
 */
#include "base/brotli.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>

namespace sash {
namespace {

// Size of both the input pieces and the output window.
constexpr std::size_t kWindow = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> output;
  // Only a starting capacity; the output grows as the windows are appended.
  output.reserve(stream.size());
  std::array<std::uint8_t, kWindow> out_window{};

  std::size_t consumed = 0;  // bytes of `stream` handed to the decoder so far
  std::size_t available_in = 0;
  const std::uint8_t* next_in = nullptr;
  for (;;) {
    // The next piece is handed over only after the decoder has used up the previous one; a
    // 10,000-byte stream goes in as 4096, 4096 and 1808 bytes.
    if (available_in == 0 && consumed < stream.size()) {
      // Feed the next input window.
      const std::size_t chunk = std::min(kWindow, stream.size() - consumed);
      next_in = stream.data() + consumed;
      available_in = chunk;
      consumed += chunk;
    }
    std::size_t available_out = out_window.size();
    std::uint8_t* next_out = out_window.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // next_out points just past the last byte written, so this appends exactly what this call
    // produced, before the result is examined.
    output.insert(output.end(), out_window.data(), next_out);

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Anything after the end of the stream means it is not what was stored.
        if (available_in != 0 || consumed != stream.size()) return std::nullopt;
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Loops again with a fresh window and the same remaining input.
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder wants more input, but the whole stream has already been handed over.
        if (consumed == stream.size()) return std::nullopt;  // truncated
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace sash
