/*
 * Performs POSIX path operations on text and maps base-directory names and numbers to Linux
 * folders. The path functions split on "/", drop empty parts, collapse "." and "..", and rebuild
 * the text. base_directory_path chooses, for each directory, an environment variable, a
 * user-dirs.dirs entry or a folder under HOME. It reads the environment only through
 * DirectorySources, so callers decide what it sees. kDirectoryNames must stay in the order of
 * BaseDirectory, because a name is turned into its number as its index plus one.
 */
#include "shell/modules/path_ops.hpp"

#include <array>
#include <cctype>
#include <vector>

namespace sash::paths {
namespace {

// Empty parts from leading, trailing or repeated slashes are skipped, so "/a//b/" gives ["a", "b"]
// and "/" gives no parts. The `<=` bound lets the loop take the text after the last slash. The
// loop ends at the break once no slash is left.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) parts.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The parts with "." dropped and ".." applied.
std::vector<std::string_view> collapse(std::string_view path, bool absolute) {
  std::vector<std::string_view> out;
  for (std::string_view part : split(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." removes the last kept part unless that part is itself "..". With nothing to remove,
      // a relative path keeps the ".." and an absolute path drops it. For example, "a/../../b"
      // gives "../b", and "/../a" gives "/a".
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!absolute) {
        out.push_back(part);
      }
      continue;
    }
    out.push_back(part);
  }
  return out;
}

// Joins the parts with single slashes and adds a leading "/" for absolute paths. With no parts, it
// gives "/" when absolute and "" otherwise.
std::string assemble(const std::vector<std::string_view>& parts, bool absolute) {
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// The last component as written, without trailing slashes.
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes are already stripped, except from a lone "/". So "/" gives "/", "a/b/" gives
  // "b" and "" gives "".
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
  // which would be undefined behavior.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The entry at index i is the name of BaseDirectory number i + 1, so "audio" is 1 and "template"
// is 23.
constexpr std::array<std::string_view, 23> kDirectoryNames = {
    "audio",  "cache",   "config",     "data", "localData", "document", "download",     "picture",
    "public", "video",   "resource",   "temp", "appConfig", "appData",  "appLocalData", "appCache",
    "appLog", "desktop", "executable", "font", "home",      "runtime",  "template",
};

// A variable counts only when the source function exists and the value is non-empty and starts
// with "/". Relative values are ignored as if the variable were unset. The value is normalized and
// any trailing slash is removed, so "/home/u//" gives "/home/u".
std::optional<std::string> absolute_env(const DirectorySources& sources, std::string_view name) {
  if (!sources.env) return std::nullopt;
  auto value = sources.env(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  std::string out = normalize(*value);
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Only HOME is consulted. When it is unset or relative, every directory that depends on the home
// folder fails.
Result<std::string> home(const DirectorySources& sources) {
  if (auto value = absolute_env(sources, "HOME")) return *value;
  return Error{"the home directory is not known"};
}

// The variable wins when it is absolute. Otherwise the fallback is placed under the home folder:
// with XDG_CONFIG_HOME unset and HOME=/home/u, kConfig gives "/home/u/.config".
Result<std::string> under_home(const DirectorySources& sources, std::string_view variable,
                               std::string_view fallback) {
  if (auto value = absolute_env(sources, variable)) return *value;
  auto base = home(sources);
  if (!base) return base;
  return normalize(*base + "/" + std::string(fallback));
}

// The home folder is required even when the user-dirs entry is absolute, because it is checked
// first. The entry wins, then the fallback under home, else an error naming `what`. In
// base_directory_path, only the desktop passes a fallback.
Result<std::string> user_dir(const DirectorySources& sources, std::string_view entry,
                             std::string_view what, std::optional<std::string_view> fallback) {
  auto base = home(sources);
  if (!base) return base;
  if (sources.user_dirs) {
    if (auto dir = user_dir_entry(*sources.user_dirs, entry, *base)) return *dir;
  }
  if (fallback) return normalize(*base + "/" + std::string(*fallback));
  return Error{"the " + std::string(what) + " directory is not known"};
}

// Passes on a failed base unchanged, and fails when the identifier is empty. Otherwise it appends
// the identifier and an optional suffix, then normalizes. For example, base
// "/home/u/.local/share", identifier "id" and suffix "logs" give "/home/u/.local/share/id/logs".
Result<std::string> app_dir(Result<std::string> base, const DirectorySources& sources,
                            std::string_view suffix = {}) {
  if (!base) return base;
  if (sources.identifier.empty()) return Error{"the application identifier is empty"};
  std::string out = *base + "/" + sources.identifier;
  if (!suffix.empty()) out += "/" + std::string(suffix);
  return normalize(out);
}

}  // namespace

// Some examples: "" gives ".", "a/./b/../c/" gives "a/c/", "/.." gives "/", "./" gives "./", and
// "//" gives "/". A trailing slash is added back only when something other than the root remains.
std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::string out = assemble(collapse(path, absolute), absolute);
  if (out.empty()) return trailing ? "./" : ".";
  if (trailing && out != "/") out += '/';
  return out;
}

// Empty parts are skipped so they add no extra slashes. Later absolute parts do not reset the
// path: ["a", "/b"] gives "a/b", and ["/", "a"] gives "//a", which normalizes to "/a".
std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

// Walks from the last part backwards and stops after the first absolute one. For example, ["/x",
// "y", "/z", "w"] gives "/z/w". When no part is absolute, `cwd` is put in front. Trailing slashes
// are never kept, since assemble does not add them back.
std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    absolute = it->front() == '/';
  }
  if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  // Whether the result is rooted is checked again here, because `cwd` may itself be empty or
  // relative. Only then can the result be empty and become ".".
  const bool rooted = !resolved.empty() && resolved.front() == '/';
  std::string out = assemble(collapse(resolved, rooted), rooted);
  return out.empty() ? "." : out;
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// "", "/", "." and ".." fail. The suffix gets a leading dot when it lacks one, so "txt" and ".txt"
// both strip "a.txt" to "a". It is stripped only when the name is strictly longer, so ".txt" stays
// ".txt".
Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  const std::string_view name = last_component(path);
  if (name.empty() || name == "/" || name == "." || name == "..") {
    return Error{"the path has no file name"};
  }
  std::string out(name);
  if (ext && !ext->empty()) {
    // The suffix may be given with or without its dot.
    std::string suffix(*ext);
    if (suffix.front() != '.') suffix.insert(suffix.begin(), '.');
    if (out.size() > suffix.size() && out.ends_with(suffix)) {
      out.resize(out.size() - suffix.size());
    }
  }
  return out;
}

// Some examples: "/a/b/" gives "/a", "a" gives ".", "/" and "//a" give "/", and "a//b" gives "a".
// Trailing slashes are removed both before and after the last component is cut off.
std::string dirname(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return "/";
  return std::string(parent);
}

// "a/b.tar.gz" gives "gz", and "a.txt/" gives "txt". ".profile" fails (dot at 0), "a." fails
// (nothing after the dot), and ".." fails through its own check, because its last dot is at index
// 1.
Result<std::string> extname(std::string_view path) {
  const std::string_view name = last_component(path);
  const std::size_t dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
    return Error{"the path has no extension"};
  }
  return std::string(name.substr(dot + 1));
}

Result<BaseDirectory> base_directory_from(std::string_view name) {
  // Both sides are lower-cased, so "APPCONFIG" matches "appConfig". The index plus one becomes the
  // enum value.
  const std::string wanted = lower(name);
  for (std::size_t i = 0; i < kDirectoryNames.size(); ++i) {
    if (lower(kDirectoryNames[i]) == wanted) return static_cast<BaseDirectory>(i + 1);
  }
  return Error{"unknown base directory `" + std::string(name) + "`"};
}

std::optional<BaseDirectory> base_directory_from(long long number) {
  // Only 1 to 23 are accepted. Zero, negative numbers and larger numbers give nothing.
  if (number < 1 || number > static_cast<long long>(kDirectoryNames.size())) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

// Scans the text line by line and returns the first valid line for the key, for example
// XDG_DOCUMENTS_DIR=. Blanks before the key are skipped, but none are allowed around "=". The
// value must be double-quoted. "$HOME" must be followed by nothing or "/": "$HOME/Documents" with
// home "/home/u" gives "/home/u/Documents", while "$HOMEX" is skipped. Relative values are skipped
// too. Comment lines never match, because they do not start with the key.
std::optional<std::string> user_dir_entry(std::string_view text, std::string_view name,
                                          std::string_view home_dir) {
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // On the last line, `end` is the text size, so `start` passes the end and the loop stops.
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(key)) continue;
    std::string_view value = line.substr(key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.remove_suffix(1);
    // Trailing blanks and "\r" have already been removed, so CRLF files still match here. Text
    // inside the quotes is taken as written, with no escape handling.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string out;
    if (value.starts_with("$HOME")) {
      const std::string_view rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      out = std::string(home_dir) + std::string(rest);
    } else if (!value.empty() && value.front() == '/') {
      out = std::string(value);
    } else {
      continue;  // only absolute or $HOME-relative entries are valid
    }
    std::string normalized = normalize(out);
    if (normalized.size() > 1 && normalized.back() == '/') normalized.pop_back();
    return normalized;
  }
  return std::nullopt;
}

// Data and LocalData, and AppData and AppLocalData, resolve to the same folders. Temp falls back
// to "/tmp" when TMPDIR is not absolute. Runtime has no fallback.
Result<std::string> base_directory_path(BaseDirectory directory, const DirectorySources& sources) {
  switch (directory) {
    case BaseDirectory::kHome:
      return home(sources);
    case BaseDirectory::kConfig:
      return under_home(sources, "XDG_CONFIG_HOME", ".config");
    case BaseDirectory::kData:
    case BaseDirectory::kLocalData:
      return under_home(sources, "XDG_DATA_HOME", ".local/share");
    case BaseDirectory::kCache:
      return under_home(sources, "XDG_CACHE_HOME", ".cache");
    case BaseDirectory::kExecutable:
      return under_home(sources, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::kFont: {
      auto data = under_home(sources, "XDG_DATA_HOME", ".local/share");
      if (!data) return data;
      // The data folder is already normalized and has no trailing slash, so appending needs no
      // further normalization.
      return *data + "/fonts";
    }
    case BaseDirectory::kRuntime:
      if (auto value = absolute_env(sources, "XDG_RUNTIME_DIR")) return *value;
      return Error{"the runtime directory is not known"};
    case BaseDirectory::kTemp:
      if (auto value = absolute_env(sources, "TMPDIR")) return *value;
      return std::string("/tmp");
    case BaseDirectory::kAudio:
      return user_dir(sources, "MUSIC", "audio", std::nullopt);
    case BaseDirectory::kDesktop:
      return user_dir(sources, "DESKTOP", "desktop", "Desktop");
    case BaseDirectory::kDocument:
      return user_dir(sources, "DOCUMENTS", "document", std::nullopt);
    case BaseDirectory::kDownload:
      return user_dir(sources, "DOWNLOAD", "download", std::nullopt);
    case BaseDirectory::kPicture:
      return user_dir(sources, "PICTURES", "picture", std::nullopt);
    case BaseDirectory::kPublic:
      return user_dir(sources, "PUBLICSHARE", "public", std::nullopt);
    case BaseDirectory::kTemplate:
      return user_dir(sources, "TEMPLATES", "template", std::nullopt);
    case BaseDirectory::kVideo:
      return user_dir(sources, "VIDEOS", "video", std::nullopt);
    case BaseDirectory::kResource:
      if (sources.executable_dir && is_absolute(*sources.executable_dir)) {
        return normalize(*sources.executable_dir);
      }
      return Error{"the resource directory is not known"};
    case BaseDirectory::kAppConfig:
      return app_dir(under_home(sources, "XDG_CONFIG_HOME", ".config"), sources);
    case BaseDirectory::kAppData:
    case BaseDirectory::kAppLocalData:
      return app_dir(under_home(sources, "XDG_DATA_HOME", ".local/share"), sources);
    case BaseDirectory::kAppCache:
      return app_dir(under_home(sources, "XDG_CACHE_HOME", ".cache"), sources);
    case BaseDirectory::kAppLog:
      return app_dir(under_home(sources, "XDG_DATA_HOME", ".local/share"), sources, "logs");
  }
  // Reached only for a BaseDirectory value outside the listed enumerators.
  return Error{"unknown base directory"};
}

}  // namespace sash::paths
