// Decodes the 32-pixel application icon into the program's default window icon: a C++ source
// with its 4096 straight-alpha RGBA bytes, rows from the top, defining
// sash::default_window_icon().
//
// Usage: sash_icon_pixels_gen <32x32.png> <output .cpp>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSide = 32;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sash_icon_pixels_gen: %s\n", message.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: sash_icon_pixels_gen <32x32.png> <output .cpp>");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    fail(std::string("cannot read ") + argv[1] + ": " + image.message);
  }
  if (image.width != kSide || image.height != kSide) {
    png_image_free(&image);
    fail(std::string(argv[1]) + " is not 32 x 32 pixels");
  }
  // 8-bit RGBA from the simplified reader is straight (not premultiplied) alpha.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (pixels.size() != kSide * kSide * 4 ||
      !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    fail(std::string("cannot decode ") + argv[1] + ": " + image.message);
  }

  std::ostringstream out;
  out << "// Generated at build time from the 32-pixel application icon. Do not edit.\n\n"
         "#include <array>\n#include <cstdint>\n#include <span>\n\n"
         "#include \"context/icon.hpp\"\n\n"
         "namespace sash {\nnamespace {\n\n"
         "constexpr std::array<std::uint8_t, 4096> kPixels{{";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (i % 16 == 0) out << "\n    ";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X,", static_cast<unsigned>(pixels[i]));
    out << buf;
  }
  out << "\n}};\n\n}  // namespace\n\n"
         "std::span<const std::uint8_t, 4096> default_window_icon() { return kPixels; }\n\n"
         "}  // namespace sash\n";

  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
