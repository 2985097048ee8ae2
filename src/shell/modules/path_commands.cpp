/*
 * Gives the path module its commands. Each handler reads its arguments through CommandArgs, calls
 * the text functions of `paths`, and answers with the result as JSON through set_json_handler.
 * Registration stops at the first handler that cannot be installed and returns that error. Only
 * `resolve` and `resolve_directory` look at the running process: `resolve` reads the current
 * directory, and `resolve_directory` gathers the environment, the user-dirs file and the program's
 * folder again on every call.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shell/modules/modules.hpp"
#include "shell/modules/path_ops.hpp"
#include "shell/modules/support.hpp"

namespace sash::modules {
namespace {

// Reads the process environment at the moment of the call. An unset variable gives nothing, while
// a set but empty one gives an empty string. std::getenv can race with anything that changes the
// environment, which is why the lint warning is waived.
std::optional<std::string> read_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Reads the whole file in binary mode. A file that cannot be opened, or a text longer than 65536
// bytes, gives nothing, so the directories are then found as if there were no user-dirs file.
std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  std::string out = std::move(text).str();
  // The size is checked only after the whole file has been read into memory.
  if (out.size() > 65536) return std::nullopt;  // not a user-dirs file
  return out;
}

// Follows the /proc/self/exe link to the running program and returns its folder. It gives nothing
// when the link cannot be read, for example when /proc is not mounted.
std::optional<std::string> executable_dir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return exe.parent_path().string();
}

// The order of these steps matters. The config folder is looked up while `user_dirs` is still
// empty, so it depends only on the environment (XDG_CONFIG_HOME, else HOME/.config). When neither
// is known, `user_dirs` stays empty.
paths::DirectorySources live_sources(Shell& shell) {
  paths::DirectorySources sources;
  sources.env = read_env;
  sources.identifier = shell.manager().config().identifier;
  auto config = paths::base_directory_path(paths::BaseDirectory::kConfig, sources);
  if (config) sources.user_dirs = read_small_file(*config + "/user-dirs.dirs");
  sources.executable_dir = executable_dir();
  return sources;
}

// The key must be present, must hold an array, and every element must be a string. An empty array
// is accepted and gives an empty list. A missing key fails with the error from args.get.
Result<std::vector<std::string>> string_list(const ModuleCall& call, const CommandArgs& args,
                                             std::string_view key) {
  auto value = args.get<Json>(key);
  if (!value) return std::move(value).take_error();
  if (!value->is_array()) return invalid_arg(call.command, key, "expected an array of strings");
  std::vector<std::string> out;
  for (const Json& item : *value) {
    if (!item.is_string()) return invalid_arg(call.command, key, "expected an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Accepts either an integer from 1 to 23 or a name compared without case, so 3, "config" and
// "CONFIG" all give kConfig. A non-integer number such as 3.5 is neither an integer nor a string,
// so it fails with "expected a number or a name".
Result<paths::BaseDirectory> directory_argument(const ModuleCall& call, const CommandArgs& args) {
  auto value = args.get<Json>("directory");
  if (!value) return std::move(value).take_error();
  if (value->is_number_integer()) {
    if (auto directory = paths::base_directory_from(value->get<long long>())) return *directory;
    return invalid_arg(call.command, "directory", "unknown base directory " + value->dump());
  }
  if (value->is_string()) {
    auto directory = paths::base_directory_from(value->get<std::string>());
    if (!directory) return invalid_arg(call.command, "directory", directory.error());
    return *directory;
  }
  return invalid_arg(call.command, "directory", "expected a number or a name");
}

}  // namespace

// Fails when no command module named "path" is registered, and no handler is installed in that
// case.
Result<void> add_path_commands(Shell& shell) {
  auto found = command_module(shell, "path");
  if (!found) return std::move(found).take_error();
  CommandModule& module = **found;

  // Shared by the handlers whose only input is the string `path`. A missing or non-string `path`
  // fails before any path work is done.
  const auto one_path = [](const CommandArgs& args) { return args.get<std::string>("path"); };

  if (auto r = set_json_handler(
          module, "basename",
          [one_path](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
            auto path = one_path(args);
            if (!path) return std::move(path).take_error();
            // `ext` may be left out. get_optional still fails when `ext` is present but is not a
            // string.
            auto ext = args.get_optional<std::string>("ext");
            if (!ext) return std::move(ext).take_error();
            std::optional<std::string_view> suffix;
            if (*ext) suffix = **ext;
            auto name = paths::basename(*path, suffix);
            if (!name) return std::move(name).take_error();
            return Json(*name);
          });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "dirname",
          [one_path](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
            auto path = one_path(args);
            if (!path) return std::move(path).take_error();
            return Json(paths::dirname(*path));
          });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "extname",
          [one_path](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
            auto path = one_path(args);
            if (!path) return std::move(path).take_error();
            auto ext = paths::extname(*path);
            if (!ext) return std::move(ext).take_error();
            return Json(*ext);
          });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "is_absolute",
          [one_path](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
            auto path = one_path(args);
            if (!path) return std::move(path).take_error();
            return Json(paths::is_absolute(*path));
          });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "normalize",
          [one_path](Shell&, ModuleCall&, const CommandArgs& args) -> Result<Json> {
            auto path = one_path(args);
            if (!path) return std::move(path).take_error();
            return Json(paths::normalize(*path));
          });
      !r)
    return r;
  if (auto r =
          set_json_handler(module, "join",
                           [](Shell&, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                             // For example, ["a", "", "b/../c"] skips the empty part and
                             // normalizes "a/b/../c" to "a/c".
                             auto parts = string_list(call, args, "paths");
                             if (!parts) return std::move(parts).take_error();
                             return Json(paths::join(*parts));
                           });
      !r)
    return r;
  if (auto r = set_json_handler(
          module, "resolve",
          [](Shell&, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
            auto parts = string_list(call, args, "paths");
            if (!parts) return std::move(parts).take_error();
            std::error_code error;
            // Relative parts are resolved against the process's current directory, which is the
            // same for every page.
            const std::filesystem::path cwd = std::filesystem::current_path(error);
            if (error) return Error{"the current directory is not known: " + error.message()};
            return Json(paths::resolve(*parts, cwd.string()));
          });
      !r)
    return r;
  return set_json_handler(module, "resolve_directory",
                          [](Shell& s, ModuleCall& call, const CommandArgs& args) -> Result<Json> {
                            auto directory = directory_argument(call, args);
                            if (!directory) return std::move(directory).take_error();
                            auto relative = args.get_optional<std::string>("path");
                            if (!relative) return std::move(relative).take_error();
                            // Fails when the directory cannot be known, for example `home` when
                            // HOME is unset or relative.
                            auto base = paths::base_directory_path(*directory, live_sources(s));
                            if (!base) return std::move(base).take_error();
                            // A missing or empty `path` returns the base unchanged. Any other
                            // value is joined and normalized, so a leading "/" in `path` is
                            // appended under the base rather than replacing it ("/etc" becomes
                            // base + "/etc").
                            if (!*relative || (*relative)->empty()) return Json(*base);
                            const std::vector<std::string> parts = {*base, **relative};
                            return Json(paths::join(parts));
                          });
}

}  // namespace sash::modules
