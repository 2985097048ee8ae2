// Turns every file under a folder into the built-in content table: keys "/" + relative path,
// values brotli streams, looked up through a perfect hash. Writes one C++ source that defines
// sash::builtin_content_data().
//
// Usage: sash_content_table_gen <content folder> <output .cpp>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "context/perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct Item {
  std::string key;
  std::vector<std::uint8_t> stream;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sash_content_table_gen: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) fail("cannot read " + path.string());
  return bytes;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& plain, const fs::path& path) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) fail("file too large to compress: " + path.string());
  std::vector<std::uint8_t> stream(size);
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            plain.size(), plain.data(), &size, stream.data()) != BROTLI_TRUE) {
    fail("brotli could not compress " + path.string());
  }
  stream.resize(size);

  // Never ship a stream that does not give the file back.
  std::vector<std::uint8_t> check(plain.size());
  std::size_t check_size = check.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &check_size, check.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      check_size != plain.size() || !std::equal(check.begin(), check.end(), plain.begin())) {
    fail("brotli round trip failed for " + path.string());
  }
  return stream;
}

// A C++ string literal holding exactly `bytes`; octal escapes cannot run into the next char.
std::string string_literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    }
  }
  out.push_back('"');
  return out;
}

template <class T>
void write_array(std::ostream& out, std::string_view type, std::string_view name,
                 const std::vector<T>& values, bool hex) {
  out << "constexpr " << type << ' ' << name << "[] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % 16 == 0) out << "\n    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, hex ? "0x%02X," : "%u,", static_cast<unsigned>(values[i]));
    out << buf;
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: sash_content_table_gen <content folder> <output .cpp>");
  const fs::path root = argv[1];
  const fs::path output = argv[2];

  std::error_code ec;
  if (!fs::is_directory(root, ec)) fail("not a folder: " + root.string());

  std::vector<Item> items;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path relative = it->path().lexically_relative(root);
    // Keys are the table's form of a path: absolute, forward slashes, valid UTF-8.
    items.push_back(Item{"/" + sash::repair_utf8(relative.generic_string()),
                         compress(read_file(it->path()), it->path())});
  }
  if (ec) fail("cannot walk " + root.string() + ": " + ec.message());
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });

  std::vector<std::string_view> keys;
  keys.reserve(items.size());
  for (const Item& item : items) keys.push_back(item.key);
  auto layout = sash::build_perfect_hash(keys);
  if (!layout) fail(layout.error());

  std::ostringstream out;
  out << "// Generated at build time from the built-in content folder. Do not edit.\n\n"
         "#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
         "#include \"context/content_table.hpp\"\n\n"
         "namespace sash {\nnamespace {\n\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out << "// " << items[i].key.size() << "-byte key " << string_literal(items[i].key) << "\n";
    write_array(out, "std::uint8_t", "kStream" + std::to_string(i), items[i].stream, true);
    out << '\n';
  }
  if (!items.empty()) {
    out << "constexpr ContentEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      out << "    {std::string_view(" << string_literal(items[i].key) << ", " << items[i].key.size()
          << "), std::span<const std::uint8_t>(kStream" << i << ")},\n";
    }
    out << "};\n";
    write_array(out, "std::uint32_t", "kSeeds", layout->displacements, false);
    write_array(out, "std::uint32_t", "kSlots", layout->slots, false);
    out << "\nconstexpr ContentTableData kTable{\n"
           "    std::span<const ContentEntry>(kEntries),\n"
           "    std::span<const std::uint32_t>(kSeeds),\n"
           "    std::span<const std::uint32_t>(kSlots),\n"
        << "    " << layout->hash_seed << "ull,\n"
        << "    {},  // no global content-security hashes\n"
           "    {},  // no per-page content-security hashes\n"
           "};\n";
  } else {
    out << "constexpr ContentTableData kTable{};  // the content folder holds no files\n";
  }
  out << "\n}  // namespace\n\n"
         "const ContentTableData& builtin_content_data() { return kTable; }\n\n"
         "}  // namespace sash\n";

  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) fail("cannot write " + output.string());
  return 0;
}
