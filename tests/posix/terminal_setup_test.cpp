// What the terminal is taken to be, from the environment and the size it
// says.
#include "posix/terminal_setup.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace ninthwise {
namespace {

struct SetupCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::optional<TerminalSize> size;
  int width;
  int height;
  bool utf8;
  bool linux_console;
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class TerminalSetupRead : public ::testing::TestWithParam<SetupCase> {};

TEST_P(TerminalSetupRead, FromTheLocaleTermAndSize) {
  const SetupCase& c = GetParam();
  const TerminalSetup setup = terminal_setup(
      [&c](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
      },
      c.size);
  EXPECT_EQ(setup.width, c.width);
  EXPECT_EQ(setup.height, c.height);
  EXPECT_EQ(setup.renderer.utf8, c.utf8);
  EXPECT_EQ(setup.renderer.linux_console, c.linux_console);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalSetupRead,
    ::testing::Values(
        SetupCase{"nothing_set", {}, std::nullopt, 80, 25, false, false},
        SetupCase{"utf8_locale", {{"LANG", "C.UTF-8"}}, TerminalSize{25, 80}, 80, 25, true, false},
        SetupCase{
            "utf8_spelled_otherwise", {{"LANG", "en_US.utf8"}}, std::nullopt, 80, 25, true, false},
        SetupCase{"c_locale", {{"LANG", "C"}}, std::nullopt, 80, 25, false, false},
        SetupCase{"posix_locale", {{"LANG", "POSIX"}}, std::nullopt, 80, 25, false, false},
        // The first of LC_ALL, LC_CTYPE, LANG that is set and not empty decides.
        SetupCase{"lc_all_first",
                  {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}},
                  std::nullopt,
                  80,
                  25,
                  false,
                  false},
        SetupCase{"lc_ctype_before_lang",
                  {{"LC_CTYPE", "de_DE.UTF-8"}, {"LANG", "C"}},
                  std::nullopt,
                  80,
                  25,
                  true,
                  false},
        SetupCase{"empty_lc_all_passed_over",
                  {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}},
                  std::nullopt,
                  80,
                  25,
                  true,
                  false},
        SetupCase{"linux_console", {{"TERM", "linux"}}, std::nullopt, 80, 25, false, true},
        SetupCase{"linux_console_variant",
                  {{"TERM", "linux-16color"}},
                  std::nullopt,
                  80,
                  25,
                  false,
                  true},
        SetupCase{"xterm", {{"TERM", "xterm-256color"}}, std::nullopt, 80, 25, false, false},
        SetupCase{"size_taken", {}, TerminalSize{30, 100}, 100, 30, false, false},
        // A size beyond any screen is a mistake; one row leaves no window.
        SetupCase{"size_bounded", {}, TerminalSize{5000, 5000}, 1000, 1000, false, false},
        SetupCase{"one_row", {}, TerminalSize{1, 10}, 10, 2, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ninthwise
