#pragma once
// Images that pages make through the image module, kept as resources of their web view.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/types.hpp"
#include "shell/resource_table.hpp"

namespace sash {
class Shell;
}

namespace sash::modules {

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::size_t kMaxImageFileBytes = 64U * 1024U * 1024U;

// Straight RGBA rows from the top; width * height * 4 bytes.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
using ImagePtr = std::shared_ptr<const Image>;

// Checks the size against the pixel data.
[[nodiscard]] Result<Image> make_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height);
// A JSON array of byte numbers (0 to 255).
[[nodiscard]] Result<std::vector<std::uint8_t>> bytes_from_json(const nlohmann::json& value);
// Reads an image file: an absolute path to a regular file of at most kMaxImageFileBytes.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_image_file(std::string_view path);

// Decodes PNG, JPEG, ... through the platform.
[[nodiscard]] Result<Image> decode_image(Shell& shell, std::span<const std::uint8_t> bytes);

// An image resource of the web view's table, else of the application's.
[[nodiscard]] ImagePtr find_image(Shell& shell, const std::string& webview, ResourceId rid);

// An image argument: the resource id of an image, {rgba, width, height}, or the encoded file
// as an array of byte numbers.
[[nodiscard]] Result<Image> image_from_argument(Shell& shell, const std::string& webview,
                                                const nlohmann::json& value);

[[nodiscard]] platform::IconImage to_icon(const Image& image);

}  // namespace sash::modules
