// Draws the application icon and writes the packaging icon files into a folder:
// 32x32.png, 128x128.png, 128x128@2x.png, icon.icns and icon.ico. Run by hand (target
// `icons`); the outputs are committed.
//
// The picture, in units of a 32-pixel canvas: a light warm-grey square with corners rounded
// at radius 4, an amber disc of diameter 21 in the middle, and a dark brown check mark on it.
// Every pixel is the average of a grid of samples, which anti-aliases all edges.
//
// Usage: sash_draw_icons <output folder>

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "sash_draw_icons: %s\n", message.c_str());
  std::exit(1);
}

struct Rgb {
  double r, g, b;
};

constexpr Rgb kGrey{236, 233, 227};
constexpr Rgb kAmber{242, 176, 30};
constexpr Rgb kBrown{39, 21, 0};

constexpr double kCanvas = 32.0;
constexpr double kCornerRadius = 4.0;
constexpr double kDiscRadius = 10.5;
constexpr double kStrokeHalfWidth = 1.35;
// The check mark: from left of the centre down to just below it, then up to the upper right.
constexpr std::array<double, 2> kCheckStart{10.8, 15.8};
constexpr std::array<double, 2> kCheckCorner{14.3, 19.4};
constexpr std::array<double, 2> kCheckEnd{22.0, 11.8};

bool in_rounded_square(double x, double y) {
  if (x < 0 || y < 0 || x > kCanvas || y > kCanvas) return false;
  const double cx = std::clamp(x, kCornerRadius, kCanvas - kCornerRadius);
  const double cy = std::clamp(y, kCornerRadius, kCanvas - kCornerRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCornerRadius * kCornerRadius;
}

bool in_disc(double x, double y) {
  const double dx = x - kCanvas / 2;
  const double dy = y - kCanvas / 2;
  return dx * dx + dy * dy <= kDiscRadius * kDiscRadius;
}

double distance_to_segment(double x, double y, std::array<double, 2> a, std::array<double, 2> b) {
  const double vx = b[0] - a[0];
  const double vy = b[1] - a[1];
  const double t = std::clamp(((x - a[0]) * vx + (y - a[1]) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double dx = x - (a[0] + t * vx);
  const double dy = y - (a[1] + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

bool in_check(double x, double y) {
  return distance_to_segment(x, y, kCheckStart, kCheckCorner) <= kStrokeHalfWidth ||
         distance_to_segment(x, y, kCheckCorner, kCheckEnd) <= kStrokeHalfWidth;
}

// Straight (not premultiplied) RGBA, rows from the top.
Bytes render(unsigned size) {
  const unsigned grid = size <= 64 ? 16 : 8;  // samples per pixel along each axis
  const double unit = kCanvas / size;
  Bytes pixels(std::size_t{size} * size * 4);
  for (unsigned py = 0; py < size; ++py) {
    for (unsigned px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (unsigned sy = 0; sy < grid; ++sy) {
        for (unsigned sx = 0; sx < grid; ++sx) {
          const double x = (px + (sx + 0.5) / grid) * unit;
          const double y = (py + (sy + 0.5) / grid) * unit;
          if (!in_rounded_square(x, y)) continue;
          const Rgb c = in_check(x, y) ? kBrown : in_disc(x, y) ? kAmber : kGrey;
          r += c.r;
          g += c.g;
          b += c.b;
          covered += 1;
        }
      }
      std::uint8_t* out = &pixels[(std::size_t{py} * size + px) * 4];
      if (covered > 0) {
        out[0] = static_cast<std::uint8_t>(std::lround(r / covered));
        out[1] = static_cast<std::uint8_t>(std::lround(g / covered));
        out[2] = static_cast<std::uint8_t>(std::lround(b / covered));
        out[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (grid * grid)));
      }
    }
  }
  return pixels;
}

Bytes encode_png(const Bytes& rgba, unsigned size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = size;
  image.height = size;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) {
    fail(std::string("png size: ") + image.message);
  }
  Bytes png(length);
  if (!png_image_write_to_memory(&image, png.data(), &length, 0, rgba.data(), 0, nullptr)) {
    fail(std::string("png write: ") + image.message);
  }
  png.resize(length);
  return png;
}

void put_be32(Bytes& out, std::size_t v) {
  if (v > 0xFFFFFFFFu) fail("icon file too large");
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_le16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_le32(Bytes& out, std::size_t v) {
  if (v > 0xFFFFFFFFu) fail("icon file too large");
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Apple icon image: 'icns', total length, then (type, length, PNG data) elements.
Bytes make_icns() {
  struct Element {
    const char* type;
    unsigned size;
  };
  constexpr std::array<Element, 8> kElements{{{"ic11", 32},
                                              {"ic12", 64},
                                              {"ic07", 128},
                                              {"ic13", 256},
                                              {"ic08", 256},
                                              {"ic14", 512},
                                              {"ic09", 512},
                                              {"ic10", 1024}}};
  Bytes body;
  for (const Element& e : kElements) {
    const Bytes png = encode_png(render(e.size), e.size);
    body.insert(body.end(), e.type, e.type + 4);
    put_be32(body, png.size() + 8);
    body.insert(body.end(), png.begin(), png.end());
  }
  Bytes file = {'i', 'c', 'n', 's'};
  put_be32(file, body.size() + 8);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A 32-bit BMP icon image: header with doubled height, bottom-up BGRA rows, then the
// 1-bit transparency mask (rows padded to 4 bytes) for readers that ignore alpha.
Bytes make_ico_bmp(const Bytes& rgba, unsigned size) {
  Bytes out;
  put_le32(out, 40);
  put_le32(out, size);
  put_le32(out, std::size_t{size} * 2);
  put_le16(out, 1);   // planes
  put_le16(out, 32);  // bits per pixel
  put_le32(out, 0);   // uncompressed
  const std::size_t mask_stride = ((size + 31) / 32) * 4;
  put_le32(out, std::size_t{size} * size * 4 + mask_stride * size);
  for (int i = 0; i < 4; ++i) put_le32(out, 0);
  for (unsigned row = size; row-- > 0;) {
    for (unsigned x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t{row} * size + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (unsigned row = size; row-- > 0;) {
    Bytes mask(mask_stride, 0);
    for (unsigned x = 0; x < size; ++x) {
      if (rgba[(std::size_t{row} * size + x) * 4 + 3] == 0) {
        mask[x / 8] = static_cast<std::uint8_t>(mask[x / 8] | (0x80u >> (x % 8)));
      }
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

// Windows icon: BMP images for the small sizes, PNG for 256.
Bytes make_ico() {
  constexpr std::array<unsigned, 4> kSizes{16, 32, 48, 256};
  std::vector<Bytes> images;
  for (const unsigned size : kSizes) {
    const Bytes rgba = render(size);
    images.push_back(size >= 256 ? encode_png(rgba, size) : make_ico_bmp(rgba, size));
  }
  Bytes file;
  put_le16(file, 0);  // reserved
  put_le16(file, 1);  // icon
  put_le16(file, kSizes.size());
  std::size_t offset = 6 + 16 * kSizes.size();
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    const auto dim = static_cast<std::uint8_t>(kSizes[i] >= 256 ? 0 : kSizes[i]);
    file.insert(file.end(), {dim, dim, 0, 0});
    put_le16(file, 1);   // planes
    put_le16(file, 32);  // bits per pixel
    put_le32(file, images[i].size());
    put_le32(file, offset);
    offset += images[i].size();
  }
  for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: sash_draw_icons <output folder>");
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail("cannot create " + dir.string() + ": " + ec.message());

  write_file(dir / "32x32.png", encode_png(render(32), 32));
  write_file(dir / "128x128.png", encode_png(render(128), 128));
  write_file(dir / "128x128@2x.png", encode_png(render(256), 256));
  write_file(dir / "icon.icns", make_icns());
  write_file(dir / "icon.ico", make_ico());
  return 0;
}
