/*
 * Tests the path helpers through tables of inputs and expected outputs: lexical normalization,
 * joining, and resolving against a given working directory. It also tests splitting a path into
 * base name, directory name and extension, and mapping base-directory names or numbers to
 * directory paths. Directory lookups read a DirectorySources value built by the local sources
 * helper. That helper supplies environment variables, the user-dirs file text, an application
 * identifier and an executable directory, so no test here reads the real environment.
 */
#include "shell/modules/path_ops.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sash::paths {
namespace {

// One input path and the exact string normalize must return for it.
struct TextCase {
  std::string input;
  std::string want;
};

TEST(PathNormalize, CollapsesDotsAndSlashes) {
  // An empty path becomes "." and a trailing slash survives, so "//a//b/" gives "/a/b/". On an
  // absolute path ".." cannot climb past the root, so "/../.." gives "/". On a relative path,
  // leading ".." segments are kept: in "../a/../../b" the first ".." after "a" removes "a", the
  // next has nothing to remove and stays, giving "../../b".
  const std::vector<TextCase> cases = {
      {"", "."},
      {".", "."},
      {"./", "./"},
      {"/", "/"},
      {"//a//b/", "/a/b/"},
      {"/a/./b/../c", "/a/c"},
      {"/../..", "/"},
      {"/a/../../b", "/b"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../a/../../b", "../../b"},
      {"a/b/c/..", "a/b"},
      {"a/./b/.", "a/b"},
  };
  // The streamed input names the failing row, since the loop runs every case in one test.
  for (const auto& c : cases) EXPECT_EQ(normalize(c.input), c.want) << "input: " << c.input;
}

// Empty parts are skipped, so no parts or only empty ones give ".". The joined text is then
// normalized, so "/a", "b", "../c" gives "/a/c". An absolute later part does not reset the path
// ("a/", "/b" gives "a/b"), and a trailing slash on the last part is kept.
TEST(PathJoin, JoinsNonEmptyPartsAndNormalizes) {
  struct Case {
    std::vector<std::string> parts;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{}, "."},
      {{"", ""}, "."},
      {{"a", "b"}, "a/b"},
      {{"/a", "b", "../c"}, "/a/c"},
      {{"a/", "/b"}, "a/b"},
      {{"/a", "", "b/"}, "/a/b/"},
      {{"..", "a"}, "../a"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.parts), c.want);
}

// Resolving scans the parts from the right and stops at the first absolute one, so "/x", "/y",
// "z/" keeps only "/y" and "z/". Unlike join, the result drops the trailing slash ("/y/z"). With
// no absolute part, the working directory "/work" is the base. Three ".." after "a" climb from
// "/work/a" to "/" and stop there, and an empty part adds nothing.
TEST(PathResolve, AppliesPartsFromTheRightUntilOneIsAbsolute) {
  struct Case {
    std::vector<std::string> parts;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{}, "/work"},
      {{"a"}, "/work/a"},
      {{"/x", "y"}, "/x/y"},
      {{"/x", "/y", "z/"}, "/y/z"},
      {{"a", "..", "..", ".."}, "/"},
      {{"", "b"}, "/work/b"},
  };
  // The second argument is the working directory used when no part is absolute.
  for (const auto& c : cases) EXPECT_EQ(resolve(c.parts, "/work"), c.want);
}

TEST(PathParts, BasenameDirnameExtnameAndAbsolute) {
  struct Case {
    std::string path;
    std::string basename;  // "!" = fails
    std::string dirname;
    std::string extname;  // "!" = fails
    bool absolute;
  };
  // A trailing slash is ignored, so "/a/b/" has base name "b" and directory "/a". The paths "/",
  // "" and ".." have no file name, and a path with no slash has directory ".". An extension needs
  // a dot that is neither the first character of the name (".profile") nor the last ("dot."). Only
  // the text after the last dot counts: "archive.tar.gz" gives "gz". A doubled slash in "a//b"
  // still splits into "a" and "b".
  const std::vector<Case> cases = {
      {"/a/b/file.txt", "file.txt", "/a/b", "txt", true},
      {"/a/b/", "b", "/a", "!", true},
      {"file", "file", ".", "!", false},
      {"/", "!", "/", "!", true},
      {"", "!", ".", "!", false},
      {"..", "!", ".", "!", false},
      {"a/.profile", ".profile", "a", "!", false},
      {"a/archive.tar.gz", "archive.tar.gz", "a", "gz", false},
      {"/top", "top", "/", "!", true},
      {"dot.", "dot.", ".", "!", false},
      {"a//b", "b", "a", "!", false},
  };
  for (const auto& c : cases) {
    // std::nullopt asks for no suffix removal, so only the plain base name is tested here.
    auto base = basename(c.path, std::nullopt);
    if (c.basename == "!") {
      ASSERT_FALSE(base.ok()) << c.path;
      // The error text is compared exactly, so changing its wording breaks this test.
      EXPECT_EQ(base.error(), "the path has no file name");
    } else {
      ASSERT_TRUE(base.ok()) << c.path;
      EXPECT_EQ(*base, c.basename) << c.path;
    }
    EXPECT_EQ(dirname(c.path), c.dirname) << c.path;
    auto ext = extname(c.path);
    if (c.extname == "!") {
      ASSERT_FALSE(ext.ok()) << c.path;
      EXPECT_EQ(ext.error(), "the path has no extension");
    } else {
      ASSERT_TRUE(ext.ok()) << c.path;
      EXPECT_EQ(*ext, c.extname) << c.path;
    }
    // is_absolute is true exactly for the rows starting with "/", including "/" itself.
    EXPECT_EQ(is_absolute(c.path), c.absolute) << c.path;
  }
}

TEST(PathBasename, RemovesTheGivenSuffixOnlyWhenSomethingRemains) {
  struct Case {
    std::string path;
    std::string ext;
    std::string want;
  };
  // Both ".conf" and "conf" reduce "app.conf" to "app", so the dot before the suffix goes too. The
  // suffix is not removed when nothing would remain, so ".conf" stays ".conf". A suffix that does
  // not match, or an empty one, leaves the name unchanged.
  const std::vector<Case> cases = {
      {"/a/app.conf", ".conf", "app"}, {"/a/app.conf", "conf", "app"},
      {"/a/.conf", ".conf", ".conf"},  {"/a/app.conf", ".txt", "app.conf"},
      {"/a/app.conf", "", "app.conf"},
  };
  for (const auto& c : cases) {
    auto base = basename(c.path, c.ext);
    ASSERT_TRUE(base.ok());
    EXPECT_EQ(*base, c.want) << c.path << " " << c.ext;
  }
}

TEST(BaseDirectory, NamesAndNumbersSelectTheSameDirectory) {
  struct Case {
    std::string name;
    long long number;
    BaseDirectory want;
  };
  // "APPLOG" selects kAppLog and "appConfig" selects kAppConfig, so name matching does not depend
  // on letter case. Each row also pairs the name with the number that must select the same
  // directory.
  const std::vector<Case> cases = {
      {"audio", 1, BaseDirectory::kAudio},        {"appConfig", 13, BaseDirectory::kAppConfig},
      {"APPLOG", 17, BaseDirectory::kAppLog},     {"home", 21, BaseDirectory::kHome},
      {"template", 23, BaseDirectory::kTemplate},
  };
  for (const auto& c : cases) {
    // The string_view overload returns a Result carrying an error text, while the long long
    // overload returns an optional.
    auto by_name = base_directory_from(std::string_view(c.name));
    ASSERT_TRUE(by_name.ok()) << c.name;
    EXPECT_EQ(*by_name, c.want);
    EXPECT_EQ(base_directory_from(c.number), c.want);
  }
  // 0 and 24 select nothing, bracketing the numbers 1 to 23 used above.
  EXPECT_FALSE(base_directory_from(0LL).has_value());
  EXPECT_FALSE(base_directory_from(24LL).has_value());
  auto unknown = base_directory_from(std::string_view("attic"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown base directory `attic`");
}

// Builds DirectorySources whose env callback looks only in the given map and returns nullopt for
// any other name. The map is moved into the lambda, so the callback owns it after the helper
// returns. The identifier and executable directory are fixed: expected app paths end in
// "com.example.app", and kResource resolves to "/opt/app/bin".
DirectorySources sources(std::map<std::string, std::string> env,
                         std::optional<std::string> user_dirs = std::nullopt) {
  DirectorySources s;
  s.env = [env = std::move(env)](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  s.user_dirs = std::move(user_dirs);
  s.identifier = "com.example.app";
  s.executable_dir = "/opt/app/bin";
  return s;
}

TEST(BaseDirectory, FollowsTheXdgRulesWithHomeFallbacks) {
  // The comment line is skipped and "$HOME" is replaced by HOME. A trailing slash is dropped, so
  // "/data/downloads/" gives "/data/downloads". The relative music value is refused, so kAudio has
  // no answer. Leading spaces before a key are allowed, since kPicture still resolves.
  const std::string user_dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
      "XDG_DOWNLOAD_DIR=\"/data/downloads/\"\n"
      "XDG_MUSIC_DIR=\"relative/not/valid\"\n"
      "  XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  const auto plain = sources({{"HOME", "/home/u"}}, user_dirs);
  // Absolute XDG variables replace the home-based defaults, but the relative XDG_CACHE_HOME is
  // ignored. No user-dirs text is passed, so kDocument fails here although plain resolves it.
  const auto custom = sources({{"HOME", "/home/u"},
                               {"XDG_CONFIG_HOME", "/cfg"},
                               {"XDG_DATA_HOME", "/dat/"},
                               {"XDG_CACHE_HOME", "relative"},
                               {"XDG_RUNTIME_DIR", "/run/user/1"},
                               {"TMPDIR", "/var/tmp"}});
  struct Case {
    const DirectorySources* from;
    BaseDirectory directory;
    std::string want;  // "!" + error text when it fails
  };
  // Without XDG_RUNTIME_DIR, kRuntime has no fallback and fails, while kTemp falls back to "/tmp".
  // kDesktop answers from HOME even with no desktop entry in the user-dirs text, whereas kAudio
  // and kVideo fail. App directories append the identifier to their base: "/cfg" becomes
  // "/cfg/com.example.app". kAppLog is the app-data path plus "logs", and the trailing slash of
  // "/dat/" is dropped.
  const std::vector<Case> cases = {
      {&plain, BaseDirectory::kHome, "/home/u"},
      {&plain, BaseDirectory::kConfig, "/home/u/.config"},
      {&plain, BaseDirectory::kData, "/home/u/.local/share"},
      {&plain, BaseDirectory::kLocalData, "/home/u/.local/share"},
      {&plain, BaseDirectory::kCache, "/home/u/.cache"},
      {&plain, BaseDirectory::kFont, "/home/u/.local/share/fonts"},
      {&plain, BaseDirectory::kExecutable, "/home/u/.local/bin"},
      {&plain, BaseDirectory::kTemp, "/tmp"},
      {&plain, BaseDirectory::kRuntime, "!the runtime directory is not known"},
      {&plain, BaseDirectory::kDocument, "/home/u/Docs"},
      {&plain, BaseDirectory::kDownload, "/data/downloads"},
      {&plain, BaseDirectory::kPicture, "/home/u/Pictures"},
      {&plain, BaseDirectory::kAudio, "!the audio directory is not known"},
      {&plain, BaseDirectory::kVideo, "!the video directory is not known"},
      {&plain, BaseDirectory::kDesktop, "/home/u/Desktop"},
      {&plain, BaseDirectory::kResource, "/opt/app/bin"},
      {&plain, BaseDirectory::kAppConfig, "/home/u/.config/com.example.app"},
      {&plain, BaseDirectory::kAppData, "/home/u/.local/share/com.example.app"},
      {&plain, BaseDirectory::kAppCache, "/home/u/.cache/com.example.app"},
      {&plain, BaseDirectory::kAppLog, "/home/u/.local/share/com.example.app/logs"},
      {&custom, BaseDirectory::kConfig, "/cfg"},
      {&custom, BaseDirectory::kAppConfig, "/cfg/com.example.app"},
      {&custom, BaseDirectory::kData, "/dat"},
      {&custom, BaseDirectory::kAppData, "/dat/com.example.app"},
      // A relative XDG value is not valid and the default applies.
      {&custom, BaseDirectory::kCache, "/home/u/.cache"},
      {&custom, BaseDirectory::kRuntime, "/run/user/1"},
      {&custom, BaseDirectory::kTemp, "/var/tmp"},
      {&custom, BaseDirectory::kDocument, "!the document directory is not known"},
  };
  for (const auto& c : cases) {
    // c.from points at plain or custom, so each row chooses its source set.
    auto path = base_directory_path(c.directory, *c.from);
    if (c.want.starts_with("!")) {
      ASSERT_FALSE(path.ok()) << static_cast<int>(c.directory);
      // substr(1) removes the "!" marker, leaving the exact error text expected.
      EXPECT_EQ(path.error(), c.want.substr(1));
    } else {
      // On an unexpected failure, the streamed error text shows why the lookup failed.
      ASSERT_TRUE(path.ok()) << static_cast<int>(c.directory) << ": " << path.error();
      EXPECT_EQ(*path, c.want) << static_cast<int>(c.directory);
    }
  }
}

// HOME must be absolute: "relative" leaves the home unknown, so kHome and home-based defaults such
// as kCache fail. An absolute XDG_CONFIG_HOME still answers for kConfig. kDocument fails because
// no user-dirs text is given.
TEST(BaseDirectory, WithoutAHomeOnlyAbsoluteSettingsAnswer) {
  const auto none = sources({{"HOME", "relative"}, {"XDG_CONFIG_HOME", "/cfg"}});
  auto home = base_directory_path(BaseDirectory::kHome, none);
  ASSERT_FALSE(home.ok());
  EXPECT_EQ(home.error(), "the home directory is not known");
  auto config = base_directory_path(BaseDirectory::kConfig, none);
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(*config, "/cfg");
  EXPECT_FALSE(base_directory_path(BaseDirectory::kCache, none).ok());
  EXPECT_FALSE(base_directory_path(BaseDirectory::kDocument, none).ok());
}

// Only a double-quoted value that is absolute or starts with "$HOME/" is accepted. "$HOMEVideos"
// lacks the slash and is refused, as is an unquoted value. Spaces inside the quotes are kept,
// "$HOME/" alone gives the home itself, and a key with no line gives nullopt. The key is passed
// without its "XDG_" prefix and "_DIR" suffix.
TEST(UserDirs, ReadsQuotedAbsoluteOrHomeRelativeEntries) {
  const std::string text =
      "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
      "XDG_VIDEOS_DIR=\"$HOMEVideos\"\n"
      "XDG_TEMPLATES_DIR=unquoted\n"
      "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n";
  EXPECT_EQ(user_dir_entry(text, "DESKTOP", "/h"), "/h/Desk top");
  EXPECT_EQ(user_dir_entry(text, "VIDEOS", "/h"), std::nullopt);
  EXPECT_EQ(user_dir_entry(text, "TEMPLATES", "/h"), std::nullopt);
  EXPECT_EQ(user_dir_entry(text, "PUBLICSHARE", "/h"), "/h");
  EXPECT_EQ(user_dir_entry(text, "MUSIC", "/h"), std::nullopt);
}

}  // namespace
}  // namespace sash::paths
