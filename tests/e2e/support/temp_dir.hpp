#pragma once
// A fresh directory removed with everything in it when the owner goes away.

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace sash::e2e {

class TempDir {
 public:
  // Makes a new directory under $TMPDIR (or /tmp) whose name starts with `prefix`.
  static Result<TempDir> create(std::string_view prefix = "sash-e2e");

  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Leaves the directory on disk at destruction (for looking at it after a failure).
  void keep() { keep_ = true; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  void remove();

  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace sash::e2e
