// What the terminal is taken to be, from TERM, the locale's character set
// and the size it says. The character sets themselves are tested in
// locale_charset_test.
#include "posix/terminal_setup.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ninthwise {
namespace {

struct SetupCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::optional<TerminalSize> size;
  int width;
  int height;
  bool linux_console;
};

void PrintTo(const SetupCase& c, std::ostream* out) { *out << c.name; }

class TerminalSetupRead : public ::testing::TestWithParam<SetupCase> {};

TEST_P(TerminalSetupRead, FromTheCharacterSetTermAndSize) {
  const SetupCase& c = GetParam();
  const LocaleCharset charset;
  const TerminalSetup setup = terminal_setup(
      [&c](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
      },
      charset, c.size);
  EXPECT_EQ(setup.width, c.width);
  EXPECT_EQ(setup.height, c.height);
  EXPECT_EQ(setup.renderer.linux_console, c.linux_console);
  // UTF-8 is written by the renderer itself; another set by its table.
  EXPECT_EQ(setup.renderer.utf8, charset.utf8());
  EXPECT_EQ(setup.renderer.glyph_bytes.has_value(), !charset.utf8());
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TerminalSetupRead,
    ::testing::Values(
        SetupCase{"nothing_set", {}, std::nullopt, 80, 25, false},
        SetupCase{"linux_console", {{"TERM", "linux"}}, std::nullopt, 80, 25, true},
        SetupCase{"linux_console_variant", {{"TERM", "linux-16color"}}, std::nullopt, 80, 25, true},
        SetupCase{"xterm", {{"TERM", "xterm-256color"}}, std::nullopt, 80, 25, false},
        SetupCase{"size_taken", {}, TerminalSize{30, 100}, 100, 30, false},
        // A size beyond any screen is a mistake; one row leaves no window.
        SetupCase{"size_bounded", {}, TerminalSize{5000, 5000}, 1000, 1000, false},
        SetupCase{"one_row", {}, TerminalSize{1, 10}, 10, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only TERM=dumb itself says the terminal cannot address its cursor.
TEST(TerminalSetupRead, DumbOnlyByItsOwnName) {
  for (const auto& [term, dumb] : {std::pair<const char*, bool>{"dumb", true},
                                   {"xterm", false},
                                   {"dumber", false},
                                   {"", false},
                                   {nullptr, false}}) {
    const TerminalSetup setup = terminal_setup(
        [term = term](const char* name) {
          return std::string_view(name) == "TERM" ? term : nullptr;
        },
        LocaleCharset{}, std::nullopt);
    EXPECT_EQ(setup.dumb, dumb) << (term == nullptr ? "unset" : term);
  }
}

}  // namespace
}  // namespace ninthwise
