#pragma once
// POSIX path texts for the path module. Pure text work: nothing here touches the file system.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace sash::paths {

// Collapses repeated "/", "." and ".." (a ".." above the root stays at the root; leading ".."
// of a relative path stay). Keeps a trailing "/". The empty path is ".".
[[nodiscard]] std::string normalize(std::string_view path);
// The non-empty parts joined with "/" and normalized; "." when every part is empty.
[[nodiscard]] std::string join(std::span<const std::string> parts);
// The parts applied from right to left until one is absolute, then `cwd`; normalized, without
// a trailing "/" (except the root).
[[nodiscard]] std::string resolve(std::span<const std::string> parts, std::string_view cwd);
[[nodiscard]] bool is_absolute(std::string_view path);
// The last component; with `ext`, that suffix is removed when the name is longer than it.
// Fails for a path without a file name ("/", "..", "").
[[nodiscard]] Result<std::string> basename(std::string_view path,
                                           std::optional<std::string_view> ext);
// Everything before the last component: "/a/b" -> "/a", "a" -> ".", "/" -> "/".
[[nodiscard]] std::string dirname(std::string_view path);
// The extension of the last component without its dot ("a/b.tar.gz" -> "gz"). Fails when
// the name has none (no dot, or only a leading dot as in ".profile").
[[nodiscard]] Result<std::string> extname(std::string_view path);

// The base directories a page can ask for, in the order of their numbers (1 to 23).
enum class BaseDirectory {
  kAudio = 1,
  kCache,
  kConfig,
  kData,
  kLocalData,
  kDocument,
  kDownload,
  kPicture,
  kPublic,
  kVideo,
  kResource,
  kTemp,
  kAppConfig,
  kAppData,
  kAppLocalData,
  kAppCache,
  kAppLog,
  kDesktop,
  kExecutable,
  kFont,
  kHome,
  kRuntime,
  kTemplate,
};

// A directory given by its number or its camel-case name ("appConfig"), case ignored.
[[nodiscard]] Result<BaseDirectory> base_directory_from(std::string_view name);
[[nodiscard]] std::optional<BaseDirectory> base_directory_from(long long number);

// Where the directories come from on Linux: the environment (HOME and the XDG variables), the
// user-dirs.dirs text of the user's configuration folder, the application identifier and the
// folder of the running program.
struct DirectorySources {
  std::function<std::optional<std::string>(std::string_view name)> env;
  std::optional<std::string> user_dirs;  // contents of $XDG_CONFIG_HOME/user-dirs.dirs
  std::string identifier;
  std::optional<std::string> executable_dir;
};

// The directory, absolute. Fails when it cannot be known (no home folder, no runtime folder).
[[nodiscard]] Result<std::string> base_directory_path(BaseDirectory directory,
                                                      const DirectorySources& sources);

// One entry of a user-dirs.dirs text, e.g. "DOCUMENTS" -> "$HOME/Documents" with $HOME
// replaced. Nothing when the text has no such entry.
[[nodiscard]] std::optional<std::string> user_dir_entry(std::string_view text,
                                                        std::string_view name,
                                                        std::string_view home);

}  // namespace sash::paths
