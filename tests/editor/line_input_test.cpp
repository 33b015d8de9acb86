// Line input through the console's test double: typed lines in, the values
// handed over and the rows of the prompt and of every re-ask out.
#include "editor/line_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "errors/run_time_error.hpp"
#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

using testing::TestConsole;

using Input = testing::ConsoleFixture;

// An empty or all-blank text ends up empty, because npos + 1 is 0. Thus an empty typed line is
// expected as "?" without the blank of the prompt.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// How a typed line is answered: taken, or asked again after the rows that
// tell why.
enum class Answer { taken, redo, overflow, type_mismatch };

// The rows from the typed line on, with a good line typed after a re-ask.
std::vector<std::string> rows_for(const std::string& typed, Answer answer,
                                  const std::string& retyped) {
  // The second row is empty in every case: it is where the cursor waits after a taken line, and it
  // stands before the messages of a refused one. "1E39" retyped as "7" gives "? 1E39", "",
  // "Overflow", "Redo from start", "? 7".
  std::vector<std::string> rows{trimmed("? " + typed), ""};
  if (answer == Answer::overflow) rows.push_back("Overflow");
  if (answer == Answer::type_mismatch) rows.push_back("Type mismatch");
  if (answer != Answer::taken) {
    rows.push_back("Redo from start");
    rows.push_back("? " + retyped);
  }
  return rows;
}

// Takes the list made by rows_for(), whose length tells the outcome, and checks the rows as well
// as the cursor.
void expect_rows(const Input& run, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(run.console.row_text(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  // The cursor waits at the start of the row after the last typed line.
  const int last_typed = rows.size() == 2 ? 1 : static_cast<int>(rows.size());
  EXPECT_EQ(run.screen.cursor_row(), last_typed + 1);
  EXPECT_EQ(run.screen.cursor_column(), 1);
  EXPECT_EQ(run.console.row_text(last_typed + 1), "");
}

TEST(InputNumber, TypedNumbersAreTakenOrAskedAgain) {
  struct Case {
    const char* typed;
    Answer answer;
    Number value = 0;
  };
  using enum Answer;
  // Blanks inside a number are skipped, so "1 2" is 12 and "- 5" is -5, and an empty line is 0.
  // "&HFFFF" is read as a signed 16-bit value, -1, while the trailing & makes it 65535. 1E39 is
  // beyond single precision, whose limit is about 3.4E38, and overflows; 1E-50 is too small for it
  // and becomes 0.
  const Case cases[] = {
      {"1.0", taken, 1},
      {" 2 ", taken, 2},
      {"+2", taken, 2},
      {"2.", taken, 2},
      {".2E1", taken, 2},
      {"2!", taken, 2},
      {"2#", taken, 2},
      {"2%", taken, 2},
      {"2&", taken, 2},
      {"&H2", taken, 2},
      {"&O2", taken, 2},
      {"1 E 0", taken, 1},
      {"1 2", taken, 12},
      {"- 5", taken, -5},
      {"", taken, 0},
      {"-0", taken, 0},
      {"1E-50", taken, 0},
      {"&HFFFF", taken, -1},
      {"&HFFFF&", taken, 65535},
      {"two", redo},
      {"2x", redo},
      {"1,2", redo},
      {"2-", redo},
      {"1.2.3", redo},
      {"2 ,", redo},
      {"\"2\"", redo},
      {"2.5%", type_mismatch},
      {"1E2%", type_mismatch},
      {"&HFFFFFFFF&", type_mismatch},
      {"1E39", overflow},
      {"1E400", overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Input run;
    run.console.type(std::string(c.typed) + "\r");
    // The good line is queued only where a re-ask is expected. If a valid line were refused, the
    // keys would run out and the test would fail. No case has the value 7, so a 7 can only come
    // from the second line.
    if (c.answer != taken) run.console.type("7\r");
    const Number value = run.input.input_number();
    const Number expected = c.answer == taken ? c.value : 7;
    EXPECT_EQ(value, expected);
    // The comparison above holds -0 and +0 equal, so the sign is checked on its own.
    EXPECT_EQ(std::signbit(value), std::signbit(expected));  // -0 is read as +0
    expect_rows(run, rows_for(c.typed, c.answer, "7"));
  }
}

TEST(InputText, TypedTextsAreTakenOrAskedAgain) {
  struct Case {
    const char* typed;
    Answer answer;
    const char* text = "";
  };
  using enum Answer;
  // Blanks around a text are dropped unless quotes enclose them. A quote counts only as the first
  // character, so a"b is taken as it stands, and a closing quote at the end may be left out. After
  // a closing quote only blanks may follow. An unquoted comma would start a second item, so the
  // line is asked again.
  const Case cases[] = {
      {"", taken, ""},
      {"  Ann  ", taken, "Ann"},
      {"    ", taken, ""},
      {"Bob Smith", taken, "Bob Smith"},
      {"a\"b", taken, "a\"b"},
      {"\"Smith, John\"", taken, "Smith, John"},
      {"\"  padded  \"", taken, "  padded  "},
      {"\"no closing quote", taken, "no closing quote"},
      {"\"ab\"   ", taken, "ab"},
      {"Smith, John", redo},
      {"\"ab\"cd", redo},
      {",", redo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Input run;
    run.console.type(std::string(c.typed) + "\r");
    if (c.answer != taken) run.console.type("Zed\r");
    EXPECT_EQ(run.input.input_text(), c.answer == taken ? c.text : "Zed");
    expect_rows(run, rows_for(c.typed, c.answer, "Zed"));
  }
}

TEST(InputLine, ListsOfItemsAreReadInOrderSeparatedByCommas) {
  using enum ItemKind;
  using Values = std::vector<ItemValue>;
  struct Case {
    std::vector<ItemKind> items;
    const char* typed;
    Answer answer;
    Values values;
  };
  using enum Answer;
  // Too few and too many items are both refused. Neither a blank nor a semicolon separates, so "1
  // 2" is a single item where two are due. An empty place between commas is an empty text. "2%x"
  // is no number at all and is simply asked again, while "2.5%" is a number that does not fit its
  // suffix and brings Type mismatch.
  const Case cases[] = {
      {{number, text, number}, "1, abc ,3", taken, {Number{1}, Text{"abc"}, Number{3}}},
      {{number, text, number}, "1,\"a,b\",3", taken, {Number{1}, Text{"a,b"}, Number{3}}},
      {{number, text, number}, "1,,3", taken, {Number{1}, Text{""}, Number{3}}},
      {{number, number}, "1 , 2", taken, {Number{1}, Number{2}}},
      {{text, text}, "a,b", taken, {Text{"a"}, Text{"b"}}},
      {{number, text, number}, "1,abc", redo, {}},
      {{number, text, number}, "1,abc,3,4", redo, {}},
      {{number, number}, "1 2", redo, {}},
      {{number, number}, "1;2", redo, {}},
      {{text, number}, "abc,1E39", overflow, {}},
      {{number, text}, "2%x,abc", redo, {}},
      {{number, text}, "2.5%,abc", type_mismatch, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Input run;
    run.console.type(std::string(c.typed) + "\r");
    Values good;
    std::string retyped;
    // Builds the good line and its values side by side: number, text, number gives "9,z,9" and the
    // values 9, "z", 9.
    for (const ItemKind kind : c.items) {
      retyped += retyped.empty() ? "" : ",";
      retyped += kind == number ? "9" : "z";
      good.push_back(kind == number ? ItemValue{Number{9}} : ItemValue{Text{"z"}});
    }
    if (c.answer != taken) run.console.type(retyped + "\r");
    // A refused line is dropped as a whole. For "abc,1E39" the text was fine, yet both values must
    // come from the retyped line.
    EXPECT_EQ(run.input.input_line("", QuestionMark::shown, AfterEntry::next_line, c.items),
              c.answer == taken ? c.values : good);
    expect_rows(run, rows_for(c.typed, c.answer, retyped));
  }
}

TEST(InputLine, PromptAndOptions) {
  const ItemKind text_item[] = {ItemKind::text};
  const ItemKind number_item[] = {ItemKind::number};
  {
    Input run;
    run.console.type("Ann\r");
    EXPECT_EQ(run.input.input_line("Name", QuestionMark::shown, AfterEntry::next_line, text_item),
              std::vector<ItemValue>{"Ann"});
    EXPECT_EQ(run.console.row_text(1), "Name? Ann");
    EXPECT_EQ(run.screen.cursor_row(), 2);
  }
  // With the question mark left out nothing is added, neither behind a prompt nor in place of an
  // empty one.
  for (const char* prompt : {"Name:", ""}) {
    Input run;
    run.console.type("Ann\r");
    run.input.input_line(prompt, QuestionMark::omitted, AfterEntry::next_line, text_item);
    EXPECT_EQ(run.console.row_text(1), std::string(prompt) + "Ann");
  }
  // With same_line the cursor stays directly behind the typed text: column 6 after "Ann" and
  // column 3 after an empty line.
  for (const std::string typed : {"Ann", ""}) {
    Input run;
    run.console.type(typed + "\r");
    run.input.input_line("", QuestionMark::shown, AfterEntry::same_line, text_item);
    EXPECT_EQ(run.console.row_text(1), trimmed("? " + typed));
    EXPECT_EQ(run.screen.cursor_row(), 1);
    EXPECT_EQ(run.screen.cursor_column(), 3 + static_cast<int>(typed.size()));
  }
  {
    // Staying on the line: no empty row before "Redo from start".
    Input run;
    // Both lines are queued at once; "x" is refused as a number and the re-ask reads "5".
    run.console.type("x\r5\r");
    EXPECT_EQ(run.input.input_line("", QuestionMark::shown, AfterEntry::same_line, number_item),
              std::vector<ItemValue>{5.0f});
    EXPECT_EQ(run.console.screen_text(), "? x\nRedo from start\n? 5\n");
    EXPECT_EQ(run.screen.cursor_row(), 3);
    EXPECT_EQ(run.screen.cursor_column(), 4);
  }
}

// Enter with the cursor on the first row of a long line: the line end starts
// from that row, and the re-ask writes over the rest of the echoed text.
TEST(InputLine, LineEndFollowsTheCursorAtEnter) {
  Input run;
  const std::string typed(100, 'q');
  // Typed without Enter, so that Home can still move the cursor up to row 1 before the line is
  // finished.
  run.console.type(typed);
  run.console.press(BiosKey{0, scan_code::home});  // Home
  run.console.type("\r8\r");
  EXPECT_EQ(run.input.input_number(), 8);
  // The line end leads from row 1 to the start of row 2, where the last 22 characters stand in
  // place of the usual empty row. "Redo from start" follows one row further down, so they remain
  // visible.
  EXPECT_EQ(run.console.screen_text(),
            "? " + typed.substr(0, 78) + "\n" + typed.substr(78) + "\nRedo from start\n? 8\n");
}

TEST(InputLine, RedirectedOutputGetsThePlainLines) {
  Input run(TestConsole::Setup{.output_is_console = false});
  run.console.type("x\r3\r");
  EXPECT_EQ(run.input.input_number(), 3);
  // The output has the same sequence of rows as the screen in the other tests, with CR LF at each
  // line end and the empty line before the message. The typed lines arrive there together with
  // their prompts.
  EXPECT_EQ(run.console.output(), "? x\r\n\r\nRedo from start\r\n? 3\r\n");
  // The display, where the typed lines were echoed, has its own line ends.
  EXPECT_EQ(run.console.screen_text(), "x\n3\n");
}

TEST(InputLine, RedirectedInputIsReadLineByLine) {
  Input run(TestConsole::Setup{.input_is_console = false});
  run.console.feed_input("abc\r\n2\r\n");
  EXPECT_EQ(run.input.input_number(), 2);
  // Redirected bytes must leave the same rows as typed keys, and the LF behind each CR must not
  // count as an empty answer.
  expect_rows(run, rows_for("abc", Answer::redo, "2"));
}

// The end of a redirected input and the break key end the program from the
// editor; neither is taken for a line that does not fit.
TEST(InputLine, EndOfInputAndBreakAreNotReAsked) {
  Input ended(TestConsole::Setup{.input_is_console = false});
  // The first line is complete but is no number, so it is asked again, and only this second read
  // meets the end of the input.
  ended.console.feed_input("abc\r");
  try {
    ended.input.input_number();
    ADD_FAILURE() << "returned";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, input_past_end);
  }
  // The second prompt stands on the screen with nothing behind it, and no further re-ask follows
  // the error.
  EXPECT_EQ(ended.console.screen_text(), "? abc\n\nRedo from start\n?\n");

  Input broken;
  broken.console.type("Bo\x03");
  EXPECT_THROW(broken.input.input_text(), BreakKey);
  // Text in front of the break is echoed, but no "Redo from start" may appear.
  EXPECT_EQ(broken.console.screen_text(), "? Bo\n");
}

}  // namespace
}  // namespace ninthwise
