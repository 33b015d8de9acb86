// The in-process tests run in the environment they state, not in the one
// they were started from: a packager's build often has TERM=dumb, a text
// console TERM=linux, a builder any locale. Before the first test the terminal
// type and every locale variable are removed, so a test sees no TERM and the
// C locale unless it sets its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace ninthwise::testing {
namespace {

bool clear_terminal_and_locale() {
  std::vector<std::string> names{"TERM", "LANG", "LANGUAGE"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "LC_", 3) == 0) {
      const char* equals = std::strchr(*entry, '=');
      names.emplace_back(*entry, equals == nullptr ? std::strlen(*entry) : equals - *entry);
    }
  }
  for (const std::string& name : names) unsetenv(name.c_str());
  return true;
}

[[maybe_unused]] const bool cleared = clear_terminal_and_locale();

TEST(BuilderEnvironment, NoTerminalTypeOrLocaleReachesTheTests) {
  EXPECT_EQ(std::getenv("TERM"), nullptr);
  EXPECT_EQ(std::getenv("LANG"), nullptr);
  for (char** entry = environ; *entry != nullptr; ++entry)
    EXPECT_NE(std::strncmp(*entry, "LC_", 3), 0) << *entry;
}

}  // namespace
}  // namespace ninthwise::testing
