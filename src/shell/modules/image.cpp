/*
 * Builds and checks Image values from the forms a page can send. make_image is the size check that
 * every new image passes through, whether it was decoded or built from JSON. bytes_from_json turns
 * JSON arrays into bytes, and read_image_file loads a bounded regular file. decode_image hands
 * encoded bytes to the platform, and find_image looks in the web view's resources before the
 * application's.
 */
#include "shell/modules/image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/shell.hpp"

namespace sash::modules {
namespace {

// Closes its descriptor when destroyed, so every early return in read_image_file closes the file.
// Copying is deleted so one descriptor is never closed twice, and a negative value is never
// closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

std::string reason(int error) { return std::strerror(error); }  // NOLINT(concurrency-mt-unsafe)

}  // namespace

Result<Image> make_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height) {
  // Zero sides are rejected first, so an empty pixel vector never counts as a valid 0 by 0 image.
  if (width == 0 || height == 0) return Error{"an image needs a width and a height above 0"};
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return Error{"an image may be at most " + std::to_string(kMaxImageSide) +
                 " pixels wide and high"};
  }
  // Computed in size_t. At the largest sides this is 16384 * 16384 * 4 = 1073741824 bytes, and a 2
  // by 3 image needs 24.
  const std::size_t expected = std::size_t{width} * std::size_t{height} * 4;
  if (rgba.size() != expected) {
    return Error{"the image data has " + std::to_string(rgba.size()) + " bytes, but " +
                 std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels need " +
                 std::to_string(expected)};
  }
  return Image{width, height, std::move(rgba)};
}

Result<std::vector<std::uint8_t>> bytes_from_json(const nlohmann::json& value) {
  if (!value.is_array()) return Error{"expected an array of bytes"};
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // Floating-point numbers and non-numbers fail here. Integers outside 0 to 255, such as 256 or
    // -1, fail with the range message below.
    if (!item.is_number_integer() && !item.is_number_unsigned()) {
      return Error{"expected an array of bytes"};
    }
    const auto number = item.get<long long>();
    if (number < 0 || number > 255) return Error{"a byte must be between 0 and 255"};
    out.push_back(static_cast<std::uint8_t>(number));
  }
  return out;
}

Result<std::vector<std::uint8_t>> read_image_file(std::string_view path) {
  // An embedded NUL is rejected because c_str would silently cut the path at it.
  if (path.empty() || path.front() != '/') return Error{"the image path must be absolute"};
  if (path.find('\0') != std::string_view::npos) return Error{"the image path is not valid"};
  const std::string name(path);
  // Opened first, then checked, so the file checked is the file read.
  FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return Error{"cannot open the image file: " + reason(errno)};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Error{"cannot read the image file: " + reason(errno)};
  if (!S_ISREG(info.st_mode)) return Error{"the image path does not name a regular file"};
  // Caps the file at kMaxImageFileBytes, 64 * 1024 * 1024 = 67108864 bytes, before anything is
  // allocated.
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxImageFileBytes) {
    return Error{"the image file is larger than " + std::to_string(kMaxImageFileBytes) + " bytes"};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // Interrupted reads are retried. A read of 0 means the file ended early, and the buffer is then
  // cut to what arrived. Bytes added to the file after fstat are not read.
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"cannot read the image file: " + reason(errno)};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

Result<Image> decode_image(Shell& shell, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Error{"the image data is empty"};
  auto decoded = shell.platform().decode_image(bytes);
  if (!decoded) return std::move(decoded).take_error();
  // Decoder output also goes through make_image, so sides above kMaxImageSide or a pixel count
  // that does not match are rejected.
  return make_image(std::move(decoded->rgba), decoded->width, decoded->height);
}

ImagePtr find_image(Shell& shell, const std::string& webview, ResourceId rid) {
  // A resource id found in both tables resolves to the web view's image.
  if (auto image = shell.manager().webview_resources(webview).get<Image>(rid)) return image;
  return shell.manager().app_resources().get<Image>(rid);
}

Result<Image> image_from_argument(Shell& shell, const std::string& webview,
                                  const nlohmann::json& value) {
  // A number is a resource id in the range 0 to UINT32_MAX, and the stored image is returned as a
  // copy.
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const auto number = value.get<long long>();
    if (number < 0 || number > static_cast<long long>(UINT32_MAX)) {
      return Error{"unknown image resource " + value.dump()};
    }
    ImagePtr image = find_image(shell, webview, static_cast<ResourceId>(number));
    if (!image) return Error{"unknown image resource " + value.dump()};
    return *image;
  }
  if (value.is_object()) {
    // Extra members are rejected before the check that all three are present.
    for (const auto& [key, member] : value.items()) {
      if (key != "rgba" && key != "width" && key != "height") {
        return Error{"unknown member `" + key + "` of an image"};
      }
    }
    if (!value.contains("rgba") || !value.contains("width") || !value.contains("height")) {
      return Error{"an image object needs `rgba`, `width` and `height`"};
    }
    auto rgba = bytes_from_json(value["rgba"]);
    if (!rgba) return std::move(rgba).take_error();
    const auto& width = value["width"];
    const auto& height = value["height"];
    // Sides must be non-negative JSON integers no larger than kMaxImageSide, so the uint32 reads
    // below cannot overflow. A side of 2.0 fails here, and 0 passes here only to fail in
    // make_image.
    if (!width.is_number_unsigned() || !height.is_number_unsigned() ||
        width.get<std::uint64_t>() > kMaxImageSide || height.get<std::uint64_t>() > kMaxImageSide) {
      return Error{"an image's width and height must be whole numbers up to " +
                   std::to_string(kMaxImageSide)};
    }
    return make_image(std::move(rgba).value(), width.get<std::uint32_t>(),
                      height.get<std::uint32_t>());
  }
  if (value.is_array()) {
    auto bytes = bytes_from_json(value);
    if (!bytes) return std::move(bytes).take_error();
    return decode_image(shell, *bytes);
  }
  return Error{"expected an image resource id, an {rgba, width, height} object or image bytes"};
}

platform::IconImage to_icon(const Image& image) {
  return platform::IconImage{image.width, image.height, image.rgba};
}

}  // namespace sash::modules
