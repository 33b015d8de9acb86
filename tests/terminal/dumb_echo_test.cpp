// The dumb terminal's stream and line echo: the bytes of each editing step,
// none but printable text, CR, LF, BS and BEL.
#include "terminal/dumb_echo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ninthwise {
namespace {

constexpr int columns = 80;

// The model's cells and cursor as the editor leaves them, and the echo of
// each step. The prompt "? " is on the plain stream; the editor's line
// starts at row 3, column 1 of the model, where the redirected screen's
// cursor stands.
class Echo {
 public:
  // An ASCII terminal unless another table is given.
  explicit Echo(const GlyphBytes& glyphs = glyph_bytes_in_utf8_or_ascii(false))
      : echo_{model_, glyphs} {
    plain("? ");
    step(0, "");
  }

  void plain(std::string_view bytes) {
    for (const char c : bytes) echo_.output_byte(static_cast<std::uint8_t>(c));
  }
  // The line as the editor has it now (cells from column 1, blanks where it
  // became shorter) and the cursor's index in it; the bytes sent for it.
  std::string step(int cursor, std::string_view cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int column = static_cast<int>(i) + 1;
      model_.write(3, column, static_cast<std::uint8_t>(cells[i]));
      echo_.cell_written(3, column, static_cast<std::uint8_t>(cells[i]));
    }
    model_.set_cursor(3, cursor + 1);
    model_.set_cursor_shape(CursorShape::underline);
    echo_.present();
    return echo_.take_bytes();
  }
  std::string sent() { return echo_.take_bytes(); }
  DumbEcho& echo() { return echo_; }

 private:
  Cells model_{columns, 25};
  DumbEcho echo_;
};

const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";

struct StepCase {
  const char* name;
  std::string before;  // the line typed first, the cursor after it
  int cursor;
  std::string cells;
  std::string sent;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class DumbEchoSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(DumbEchoSteps, EachKeyCostsOnlyPlainBytes) {
  const StepCase& c = GetParam();
  Echo echo;
  echo.step(static_cast<int>(c.before.size()), c.before);
  EXPECT_EQ(echo.step(c.cursor, c.cells), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DumbEchoSteps,
    ::testing::Values(StepCase{"typed_at_the_end", "B", 2, "Bo", "o"},
                      StepCase{"backspace_at_the_end", "Bo", 1, "B ", "\b \b"},
                      StepCase{"left", "Bo", 1, "", "\b"},
                      StepCase{"right_over_the_text", "Bo", 2, "", ""},
                      StepCase{"home_near", "Bo", 0, "", "\b\b"},
                      // Further than a CR and the prompt: those instead.
                      StepCase{"home_far", thirty, 0, "", "\r? "},
                      StepCase{"escape_erases_the_line", thirty, 0, std::string(30, ' '),
                               "\r? " + std::string(30, ' ') + "\r? "},
                      StepCase{"overwritten_in_the_middle", "abcdef", 3, "abX", "\b\b\b\bX"},
                      StepCase{"deleted_in_the_middle", "abcdef", 2, "abdef ",
                               "\b\b\b\bdef \b\b\b\b"},
                      StepCase{"beyond_ascii_shown_as_a_question_mark", "", 1, "\xe9", "?"}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter writes the finished line to the stream, over its own echo; the bell
// rings without ending the echo; anything else that follows the echo covers
// it, and what it does not cover is blanked at the line end or at the end.
// On a terminal of UTF-8 or another set the glyphs go out as it has them,
// still one column each: a Backspace over e acute is one BS, and Home two,
// whatever the bytes they took.
TEST(DumbEcho, GlyphsInTheTerminalsCharacterSet) {
  GlyphBytes latin1;
  latin1.fill("?");
  for (int byte = 0x20; byte < 0x7f; ++byte) latin1[byte] = std::string(1, static_cast<char>(byte));
  latin1[0x82] = "\xe9";
  for (const auto& [name, glyphs, e_acute, shade] :
       {std::tuple{"UTF-8", glyph_bytes_in_utf8_or_ascii(true), "\xc3\xa9", "\xe2\x96\x92"},
        std::tuple{"Latin-1", latin1, "\xe9", "?"}}) {
    SCOPED_TRACE(name);
    Echo echo(glyphs);
    EXPECT_EQ(echo.step(2, "Z\x82"), std::string("Z") + e_acute);
    EXPECT_EQ(echo.step(1, "Z "), "\b \b");
    EXPECT_EQ(echo.step(2, "Z\x82"), std::string(e_acute));
    EXPECT_EQ(echo.step(0, ""), "\b\b");
    // The finished line over its echo, a shade after it.
    echo.plain("Z\x82\xb1\r\n");
    EXPECT_EQ(echo.sent(), std::string("Z") + e_acute + shade + "\r\n");
  }
}

TEST(DumbEcho, TheStreamGoesOnOverTheEcho) {
  {
    Echo echo;
    echo.step(2, "Bo");
    echo.plain("\a");
    EXPECT_EQ(echo.sent(), "\a");
    echo.plain("Bo\r\n");
    EXPECT_EQ(echo.sent(), "\b\bBo\r\n");
  }
  {
    Echo echo;
    echo.step(10, "abcdefghij");
    echo.plain("*Br\r\n");
    // Back to the echo's start by a CR and the prompt, fewer bytes than BS.
    EXPECT_EQ(echo.sent(), "\r? *Br" + std::string(7, ' ') + "\r\n");
  }
  {
    Echo echo;
    echo.step(6, "abcdef");
    echo.plain("xy");
    echo.echo().end();
    EXPECT_EQ(echo.sent(), "\r? xy    \b\b\b\b");
  }
}

}  // namespace
}  // namespace ninthwise
