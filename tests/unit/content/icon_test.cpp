/*
 * Checks the built-in 32-by-32 RGBA window icon returned by default_window_icon. The tests cover
 * its byte size and that repeated calls share one buffer, transparent corners with anti-aliased
 * curves, sampled region colours within a tolerance, and byte equality with the packaging PNG
 * decoded through libpng's simplified API. The pixel, near and show helpers read one pixel from
 * the buffer, compare channels with a tolerance and format failure messages.
 */
#include "context/icon.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sash {
namespace {

struct Rgba {
  int r, g, b, a;
};

// The buffer is row-major with 32 pixels per row and 4 bytes per pixel. For example, (16,16)
// starts at (16*32+16)*4 = 2112, so its channels are bytes 2112 to 2115. The icon is fetched again
// on every call, which relies on each call returning the same image.
Rgba pixel(int x, int y) {
  const auto icon = default_window_icon();
  const std::size_t at = (static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 4;
  return {icon[at], icon[at + 1], icon[at + 2], icon[at + 3]};
}

// Each channel is checked on its own, so one channel far off fails the pixel even if the other
// three match. For example, red 245 against amber 242 passes on red with tolerance 8.
bool near(Rgba got, Rgba want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

std::string show(Rgba p) {
  return "rgba(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) +
         "," + std::to_string(p.a) + ")";
}

constexpr Rgba kGrey{236, 233, 227, 255};
constexpr Rgba kAmber{242, 176, 30, 255};
constexpr Rgba kBrown{39, 21, 0, 255};

TEST(DefaultWindowIcon, HasThe4096BytesOfA32PixelImage) {
  EXPECT_EQ(default_window_icon().size(), 4096u);
  // Comparing data pointers, not contents, checks that two calls hand back the same storage.
  EXPECT_EQ(default_window_icon().data(), default_window_icon().data());  // one shared image
}

TEST(DefaultWindowIcon, CornersAreTransparentAndCurvesPartly) {
  for (const auto& [x, y] :
       {std::pair{0, 0}, std::pair{31, 0}, std::pair{0, 31}, std::pair{31, 31}}) {
    EXPECT_EQ(pixel(x, y).a, 0) << x << "," << y;
  }
  // Along the rounded corner the edge is anti-aliased.
  for (const auto& [x, y] :
       {std::pair{1, 1}, std::pair{30, 1}, std::pair{1, 30}, std::pair{30, 30}}) {
    const int a = pixel(x, y).a;
    EXPECT_GT(a, 0) << x << "," << y;
    EXPECT_LT(a, 255) << x << "," << y;
  }
}

TEST(DefaultWindowIcon, CentreIsOpaqueAmberOrCheckMarkBrown) {
  const Rgba centre = pixel(16, 16);
  EXPECT_EQ(centre.a, 255);
  // The centre may fall on the disc or on the check mark, so either colour is accepted with a
  // tighter tolerance than the region probes.
  EXPECT_TRUE(near(centre, kAmber, 8) || near(centre, kBrown, 8)) << show(centre);
}

TEST(DefaultWindowIcon, RegionsHaveTheirColours) {
  struct Probe {
    int x, y;
    Rgba colour;
  };
  // The probes are grouped by region: the grey square near its edges, the amber disc around the
  // centre, and two points on the brown check mark. Each is compared with tolerance 10.
  const Probe probes[] = {
      {16, 1, kGrey},   {1, 16, kGrey},   {30, 16, kGrey},  {16, 30, kGrey},   // square
      {16, 8, kAmber},  {8, 16, kAmber},  {16, 24, kAmber}, {24, 18, kAmber},  // disc
      {14, 18, kBrown}, {18, 15, kBrown},                                      // check mark
  };
  for (const Probe& p : probes) {
    const Rgba got = pixel(p.x, p.y);
    EXPECT_TRUE(near(got, p.colour, 10)) << p.x << "," << p.y << " is " << show(got);
  }
}

TEST(DefaultWindowIcon, EqualsTheDecodedPackagingIcon) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string path = std::string(SASH_TEST_SOURCE_DIR) + "/icons/32x32.png";
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  // Setting the format after begin_read asks libpng to convert whatever the file holds to 8-bit
  // RGBA. The size check then rejects any file that is not 32 by 32.
  image.format = PNG_FORMAT_RGBA;
  ASSERT_EQ(PNG_IMAGE_SIZE(image), 4096u);
  std::vector<std::uint8_t> pixels(4096);
  // A row stride of 0 lets libpng use the minimal stride. The null background and colormap suit a
  // plain RGBA output.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  const auto icon = default_window_icon();
  EXPECT_EQ(std::vector<std::uint8_t>(icon.begin(), icon.end()), pixels);
}

}  // namespace
}  // namespace sash
