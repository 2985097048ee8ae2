#pragma once
// The pieces most display tests start with: the test server, the X11 session, a shell process.
// Failures to get them are reported as test failures, and the caller finds null pointers.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/http_server.hpp"
#include "e2e/support/shell_process.hpp"
#include "e2e/support/x11_session.hpp"

namespace sash::e2e {

inline constexpr std::string_view kMainWindowTitle = "퀀도릿";

struct DisplayFixture {
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<X11Session> x11;
};

inline DisplayFixture open_display_fixture() {
  DisplayFixture f;
  auto server = HttpServer::start();
  EXPECT_TRUE(server.ok()) << (server.ok() ? "" : server.error());
  if (server.ok()) f.server = std::move(*server);
  auto x11 = X11Session::open();
  EXPECT_TRUE(x11.ok()) << (x11.ok() ? "" : x11.error());
  if (x11.ok()) f.x11 = std::move(*x11);
  return f;
}

// Starts `program` with `args`, in a fresh home unless `home` names one to share between runs.
inline std::unique_ptr<ShellProcess> start_shell(const std::filesystem::path& program,
                                                 std::vector<std::string> args,
                                                 std::optional<std::filesystem::path> home = {}) {
  LaunchOptions options;
  options.args = std::move(args);
  options.home = std::move(home);
  auto process = ShellProcess::start(program, std::move(options));
  EXPECT_TRUE(process.ok()) << (process.ok() ? "" : process.error());
  return process.ok() ? std::move(*process) : nullptr;
}

}  // namespace sash::e2e
