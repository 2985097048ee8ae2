/*
 * Builds in-memory content tables for the benchmarks. sample_html and sample_script make
 * deterministic text from a seeded generator. FixtureContent brotli-compresses each file, computes
 * a perfect hash over the keys, and assembles ContentTableData from its own member vectors;
 * table() then wraps that data. typical_front_end keeps one such fixture as a function static, so
 * its compression work happens once per process.
 */
#include "content_fixture.hpp"

#include <brotli/encode.h>

#include <stdexcept>

#include "context/perfect_hash.hpp"

namespace sash::bench {

// Sizes the output to the encoder's worst case first, then shrinks it to the length the encoder
// writes back through `size`.
std::vector<std::uint8_t> brotli_compress(std::string_view plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> out(size);
  // Best quality, as the build's content generator uses for the shipped table.
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                            &size, out.data()) != BROTLI_TRUE) {
    // Throws instead of returning an empty vector, because an empty stream would look like valid
    // content of size zero.
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

namespace {

// Small linear congruential generator: varied but reproducible text, so compression ratios
// resemble real sources instead of one repeated line.
class Words {
 public:
  std::string_view next() {
    static constexpr std::string_view kWords[] = {
        "const",   "let",      "function", "return",  "if",       "else",   "await",  "async",
        "window",  "document", "state",    "render",  "element",  "value",  "count",  "items",
        "options", "invoke",   "listen",   "payload", "callback", "result", "error",  "title",
        "width",   "height",   "visible",  "label",   "menu",     "event",  "target", "handler"};
    // 64-bit linear congruential step; the modulus 2^64 comes from unsigned wraparound. Only the
    // high bits are used below, because the low bits of such a generator repeat with short
    // periods.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Bits 33 and up, reduced modulo the 32 words, pick one word.
    return kWords[(state_ >> 33) % std::size(kWords)];
  }
  std::uint64_t number() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Gives a number from 0 to 999 that is spliced into identifiers and call arguments.
    return (state_ >> 40) % 1000;
  }

 private:
  // Fixed seed: each sample_* call makes a fresh Words, so equal sizes always give identical text.
  std::uint64_t state_ = 0x5A5A5A5A12345678ULL;
};

}  // namespace

// Appends whole function blocks until the text reaches `size`, so the result is at least `size`
// and overshoots by less than one block.
std::string sample_script(std::size_t size) {
  Words words;
  std::string text = "\"use strict\";\n";
  while (text.size() < size) {
    text += "export ";
    text += words.next();
    text += " ";
    text += words.next();
    text += "_";
    text += std::to_string(words.number());
    text += "(";
    text += words.next();
    text += ", ";
    text += words.next();
    text += ") {\n  const ";
    text += words.next();
    text += " = ";
    text += words.next();
    text += ".";
    text += words.next();
    text += "(";
    text += std::to_string(words.number());
    text += ");\n  return ";
    text += words.next();
    text += " ?? '";
    text += words.next();
    text += "';\n}\n";
  }
  return text;
}

std::string sample_html(std::size_t size) {
  Words words;
  std::string text =
      "<!doctype html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
      "<title>퀀도릿</title><link rel=\"stylesheet\" href=\"/style.css\">"
      "<script type=\"module\" src=\"/app.js\"></script></head>\n<body>\n";
  // Stops once the text is within 16 bytes of `size`; the 15-byte closing tail then brings the
  // total close to `size`.
  while (text.size() + 16 < size) {
    text += "<div class=\"";
    text += words.next();
    text += "\"><span>";
    text += words.next();
    text += " ";
    text += words.next();
    text += "</span></div>\n";
  }
  text += "</body></html>\n";
  return text;
}

// Files, streams and keys are pushed in the same order, so index i names the same file in all
// three.
FixtureContent::FixtureContent(std::vector<File> files) : files_(std::move(files)) {
  std::vector<std::string_view> keys;
  for (const File& file : files_) {
    streams_.push_back(brotli_compress(file.plain));
    keys.push_back(file.key);
  }
  // Entries are built only after streams_ has stopped growing, so that no later push_back can move
  // a stream that an entry refers into.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    entries_.push_back(ContentEntry{files_[i].key, streams_[i]});
  }
  // A failed layout carries error text, which becomes the exception message.
  auto layout = build_perfect_hash(keys);
  if (!layout) throw std::runtime_error(layout.error());
  seeds_ = std::move(layout->displacements);
  slots_ = std::move(layout->slots);
  data_ = ContentTableData{entries_, seeds_, slots_, layout->hash_seed, {}, {}};
}

// Linear search over the few files; an unknown key gives 0, the same as an empty file.
std::size_t FixtureContent::plain_size(std::string_view key) const {
  for (const File& file : files_) {
    if (file.key == key) return file.plain.size();
  }
  return 0;
}

// Built on the first call and reused by every benchmark that asks for it.
const FixtureContent& typical_front_end() {
  static const FixtureContent content({
      {"/index.html", sample_html(4 * 1024)},
      {"/app.js", sample_script(256 * 1024)},
      {"/style.css", "body{margin:0;font-family:sans-serif}\n" + sample_html(16 * 1024)},
      {"/favicon.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
       "<circle cx=\"8\" cy=\"8\" r=\"7\" fill=\"#3a6\"/></svg>"},
  });
  return content;
}

}  // namespace sash::bench
