// Test support for the file channels: a private scratch directory that is the
// current directory while a test runs, files read and written whole, and
// faults that need a process of their own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "errors/run_time_error.hpp"

namespace ninthwise::testing {

// A fixture that cannot be written fails the test at the line that asked.
inline void write_file(const std::string& path, std::string_view bytes,
                       const char* caller = __builtin_FILE(), int line = __builtin_LINE()) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (!file) ADD_FAILURE_AT(caller, line) << "the fixture " << path << " could not be written";
}
inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ninthwise-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    // A test that made a file immutable leaves it so only if it failed early.
    const std::string unlock = "chattr -R -i '" + directory_.string() + "' 2>/dev/null";
    [[maybe_unused]] const int unlocked = std::system(unlock.c_str());
    std::filesystem::remove_all(directory_);
  }

  // The names in the scratch directory, sorted.
  std::string listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names) joined += name + " ";
    return joined;
  }

  std::filesystem::path directory_;
  std::filesystem::path previous_;
};

// The error number an action raises, or 0 when it raises none.
inline int error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

// Runs the action in a child process (for limits and namespaces that must
// not reach the test itself); answers the error number it raised, 0 for
// none, or -1 when the child failed to set itself up or died.
inline int error_in_child(const std::function<bool()>& set_up,
                          const std::function<void()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!set_up()) ::_exit(254);
    ::_exit(error_of(action));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 254 ? -1 : WEXITSTATUS(status);
}

// Whether the file system of the scratch directory can make a file immutable;
// a test that needs it is skipped elsewhere.
inline bool make_immutable(const std::string& path) {
  return std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
}
inline void make_mutable(const std::string& path) {
  [[maybe_unused]] const int unlocked =
      std::system(("chattr -i '" + path + "' 2>/dev/null").c_str());
}

}  // namespace ninthwise::testing
