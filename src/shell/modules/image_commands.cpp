/*
 * Installs the image module's handlers. new, from_bytes and from_path each build an Image, store
 * it in the calling web view's resource table and answer with its resource id. rgba and size read
 * an image by that id from the web view's table or, if it is not there, the application's.
 * Registration stops at the first handler that cannot be set.
 */
#include <utility>

#include "shell/modules/image.hpp"
#include "shell/modules/modules.hpp"
#include "shell/modules/support.hpp"

namespace sash::modules {
namespace {

// Returns the id that the web view's resource table assigns to the new image.
Json store(Shell& shell, const ModuleCall& call, Image image) {
  return Json(shell.manager()
                  .webview_resources(call.webview_label)
                  .add(std::make_shared<Image>(std::move(image))));
}

// The rid argument must be a resource id. An id found in neither table gives an unknown-resource
// error.
Result<ImagePtr> image_argument(Shell& shell, const ModuleCall& call, const CommandArgs& args) {
  auto rid = args.get<ResourceId>("rid");
  if (!rid) return std::move(rid).take_error();
  ImagePtr image = find_image(shell, call.webview_label, *rid);
  if (!image) return Error{"unknown image resource " + std::to_string(*rid)};
  return image;
}

}  // namespace

Result<void> add_image_commands(Shell& shell) {
  auto found = command_module(shell, "image");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;

  if (auto r =
          set_json_handler(module, "new",
                           [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                             // All three arguments are read before the bytes are converted, so a
                             // missing width fails even when rgba is also bad.
                             auto rgba_json = args.get<Json>("rgba");
                             if (!rgba_json) return std::move(rgba_json).take_error();
                             auto width = args.get<std::uint32_t>("width");
                             if (!width) return std::move(width).take_error();
                             auto height = args.get<std::uint32_t>("height");
                             if (!height) return std::move(height).take_error();
                             auto rgba = bytes_from_json(*rgba_json);
                             // Byte errors are reported against the rgba argument. A count that
                             // does not match width * height * 4 fails in make_image.
                             if (!rgba) return invalid_arg(call.command, "rgba", rgba.error());
                             auto image = make_image(std::move(rgba).value(), *width, *height);
                             if (!image) return std::move(image).take_error();
                             return store(s, call, std::move(image).value());
                           });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "from_bytes",
          [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
            std::vector<std::uint8_t> bytes;
            // A raw body is taken as the encoded file itself. Otherwise the bytes argument must be
            // a JSON byte array.
            if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&args.body())) {
              bytes = *raw;  // sent as a raw body
            } else {
              auto json = args.get<Json>("bytes");
              if (!json) return std::move(json).take_error();
              auto decoded = bytes_from_json(*json);
              if (!decoded) return invalid_arg(call.command, "bytes", decoded.error());
              bytes = std::move(decoded).value();
            }
            auto image = decode_image(s, bytes);
            if (!image) return std::move(image).take_error();
            return store(s, call, std::move(image).value());
          });
      !r)
    return r;
  if (auto r =
          set_json_handler(module, "from_path",
                           [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                             auto path = args.get<std::string>("path");
                             if (!path) return std::move(path).take_error();
                             // read_image_file requires an absolute path to a regular file within
                             // the size cap before any decoding happens.
                             auto bytes = read_image_file(*path);
                             if (!bytes) return std::move(bytes).take_error();
                             auto image = decode_image(s, *bytes);
                             if (!image) return std::move(image).take_error();
                             return store(s, call, std::move(image).value());
                           });
      !r)
    return r;
  if (auto r = set_bytes_handler(
          module, "rgba",
          [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Bytes> {
            auto image = image_argument(s, call, args);
            if (!image) return std::move(image).take_error();
            // Returns the image's straight RGBA rows as raw bytes instead of a JSON array.
            return Bytes{(*image)->rgba};
          });
      !r)
    return r;
  return set_json_handler(module, "size",
                          [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                            auto image = image_argument(s, call, args);
                            if (!image) return std::move(image).take_error();
                            // Reports the stored sides, for example {"width": 32, "height": 32}.
                            return Json{{"width", (*image)->width}, {"height", (*image)->height}};
                          });
}

}  // namespace sash::modules
