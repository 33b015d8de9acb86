// The field rules on the bytes of a file: where each field ends, what its
// value is, and what lies beyond the end of the data.
#include "files/field_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

using namespace std::string_literals;

// One field read: its kind and either its value or the error it raises.
struct Read {
  // Chooses which reader the test calls, and is set for error entries too, because an error has to
  // come from the text reader or the number reader in particular.
  bool is_text;
  Text text;
  Number number;
  // Zero means a value is expected. Any other number is the expected error, and the value members
  // are then not looked at.
  int error;
};
// These four helpers fill the members in the order they are declared, so reordering Read means
// changing all four. The members that do not apply stay empty or zero.
Read text(Text value) { return {true, std::move(value), 0, 0}; }
Read number(Number value) { return {false, {}, value, 0}; }
Read text_error(int error) { return {true, {}, 0, error}; }
Read number_error(int error) { return {false, {}, 0, error}; }

// One file's bytes and the fields read from it in order. An error entry has to be the last in
// reads, because the test stops there and would ignore what follows.
struct FieldCase {
  const char* name;
  // A std::string can hold null bytes, but a plain literal converted to it stops at the first one.
  // The cases with \0 inside therefore carry the s suffix, which keeps the full length.
  std::string bytes;
  std::vector<Read> reads;
};

// GoogleTest finds this function through the argument's namespace and shows the name in its
// messages instead of a dump of the object.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

const FieldCase field_cases[] = {
    {"record_of_bob", "Bob\r\n 5 \r\n", {text("Bob"), number(5)}},
    {"empty_file", "", {text_error(input_past_end)}},
    {"empty_file_number", "", {number_error(input_past_end)}},
    {"only_the_name_line", "Bob\r\n", {text("Bob"), number_error(input_past_end)}},
    {"only_spaces_left", "Bob\r\n   ", {text("Bob"), number_error(input_past_end)}},
    {"comma_ends_a_text", "Smith, J\r\n", {text("Smith"), text("J"), text_error(input_past_end)}},
    {"quoted_text_keeps_comma", "\"Smith, J\" , 5\r\n", {text("Smith, J"), number(5)}},
    {"quoted_text_keeps_blanks", "\"  Ann  \"\r\n 3 \r\n", {text("  Ann  "), number(3)}},
    {"unclosed_quote_runs_to_the_end",
     "\"no close\r\nline 2\r\n",
     {text("no close\r\nline 2\r\n"), number_error(input_past_end)}},
    {"text_after_closing_quote_is_the_next_field", "\"Ann\"x\r\n", {text("Ann"), text("x")}},
    {"leading_and_trailing_spaces_go", "   lead  \r\n", {text("lead")}},
    {"leading_tab_goes_trailing_tab_stays", "\tAnn\t\r\n", {text("Ann\t")}},
    {"line_feed_alone_ends_no_line", "Bob\n 5 \n", {text("Bob 5"), number_error(input_past_end)}},
    {"carriage_return_alone_ends_a_line", "Bob\r 5 \r", {text("Bob"), number(5)}},
    {"carriage_return_after_line_feed_is_dropped", "Bo\n\rb\r\n 1 \r\n", {text("Bob"), number(1)}},
    {"null_bytes_are_dropped",
     "Bo\0b\r\n \0"
     "5\0 \r\n"s,
     {text("Bob"), number(5)}},
    {"null_between_cr_and_lf", "Bob\r\0\n 5 \r\n"s, {text("Bob"), number(5)}},
    {"end_mark_ends_the_data",
     "Bo\x1a"
     "b\r\n 5 \r\n",
     {text("Bo"), number_error(input_past_end)}},
    {"end_mark_first",
     "\x1a"
     "Bob\r\n 5 \r\n",
     {text_error(input_past_end)}},
    {"end_mark_inside_quotes",
     "\"Ann\x1a"
     "x\"\r\n 5 \r\n",
     {text("Ann"), number_error(input_past_end)}},
    {"end_mark_after_the_score",
     "Bob\r\n 5 \r\n\x1a"
     "x",
     {text("Bob"), number(5), text_error(input_past_end)}},
    {"empty_fields", ",,\r\n", {text(""), text(""), text(""), text_error(input_past_end)}},
    {"empty_line_is_an_empty_text", "\r\n 4 \r\n", {text(""), number(4)}},
    {"spaced_digit_as_text", " 5 \r\n", {text("5")}},
    {"letters_as_number", "abc\r\n", {number(0)}},
    {"digits_then_letters", "12abc\r\n", {number(12)}},
    {"space_ends_a_number", "1 2\r\n", {number(1), number(2)}},
    {"comma_ends_a_number", "1,2\r\n", {number(1), number(2)}},
    {"number_then_text_on_one_line", " 5 Ann\r\n", {number(5), text("Ann")}},
    {"double_quote_is_ordinary_in_a_number", "\"5\"\r\n", {number(0)}},
    {"line_feed_stays_in_a_number", "1\n\r2\r\n", {number(12)}},
    {"negative_number", "-3 \r\n", {number(-3)}},
    {"number_overflow", "1E39\r\n", {number_error(overflow)}},
    {"number_type_mismatch", "2.5%\r\n", {number_error(type_mismatch)}},
    {"records_in_a_row",
     "Ann\r\n 3 \r\nBob\r\n 4 \r\n",
     {text("Ann"), number(3), text("Bob"), number(4)}},
    // Longer than a player can type: the first 255 bytes are kept, the rest
    // is read past, and the next field is where it was.
    {"text_longer_than_a_typed_line",
     std::string(1000, 'a') + "\r\n 2 \r\n",
     {text(std::string(255, 'a')), number(2)}},
    {"quoted_text_longer_than_a_typed_line",
     "\"" + std::string(300, 'q') + "\" , 3\r\n",
     {text(std::string(255, 'q')), number(3)}},
    {"number_longer_than_a_typed_line",
     " 12" + std::string(300, 'x') + ",Bo\r\n",
     {number(12), text("Bo")}},
    // What is dropped of a long field never changes a value: blanks before
    // a text and the zeros of a number are not counted against its bytes,
    // and a number is read whole.
    {"zeros_before_a_score", std::string(260, '0') + "5\r\n", {number(5)}},
    {"zeros_after_a_sign", "-" + std::string(300, '0') + "7\r\n", {number(-7)}},
    {"long_exponent", "1E" + std::string(300, '0') + "5\r\n", {number(100000)}},
    {"long_mantissa_brought_back_by_its_exponent",
     "1" + std::string(300, '0') + "E-300\r\n",
     {number(1)}},
    {"only_zeros", std::string(1000, '0') + "\r\n", {number(0)}},
    {"zeros_before_a_type_mark", std::string(400, '0') + "%\r\n", {number(0)}},
    {"tabs_before_a_name", std::string(255, '\t') + "Bob\r\n 3 \r\n", {text("Bob"), number(3)}},
    {"blanks_before_a_name", std::string(300, ' ') + "\t \t" + "Bob\r\n", {text("Bob")}},
    {"tabs_before_a_quoted_name",
     std::string(300, '\t') + "\"Ann Lee  \"\r\n 4 \r\n",
     {text("Ann Lee  "), number(4)}},
    // Spaces inside a long text are the text's even where the first bytes
    // end with them; only at the text's end do they go.
    {"spaces_inside_a_long_text",
     "A" + std::string(300, ' ') + "B\r\n",
     {text("A" + std::string(254, ' '))}},
    {"spaces_at_the_end_of_a_long_text",
     std::string(254, 'a') + std::string(300, ' ') + "\r\n",
     {text(std::string(254, 'a'))}},
};

// The parameter pairs a case with a buffer size, so a failure that depends on where the buffer
// ends shows up as a test of its own.
class FieldReaderTest : public ::testing::TestWithParam<std::tuple<FieldCase, std::size_t>> {};

// Every case is read with buffers of several sizes: the byte given back after
// a field must survive a refill of the buffer.
TEST_P(FieldReaderTest, ReadsEachFieldInTurn) {
  const auto& [field_case, buffer_size] = GetParam();
  TextBlockSource source(field_case.bytes);
  // The size comes from the parameter and is known only at run time, hence a vector and not an
  // array.
  std::vector<char> buffer(buffer_size);
  // One reader serves the whole case. Its position carries over from field to field, so a field
  // that takes a byte too many or too few spoils the next read.
  ByteReader bytes(source, buffer);
  for (std::size_t i = 0; i < field_case.reads.size(); ++i) {
    const Read& read = field_case.reads[i];
    SCOPED_TRACE("field " + std::to_string(i));
    // The try block accepts a RunTimeError and compares its number. An exception of another type
    // leaves the test body, and GoogleTest reports that as a failure.
    if (read.error != 0) {
      try {
        if (read.is_text) {
          read_text_field(bytes);
        } else {
          read_number_field(bytes);
        }
        // Reached when the reader returned normally. The failure does not end the test by itself;
        // the return below does.
        ADD_FAILURE() << "no error raised";
      } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number, read.error);
      }
      // Nothing is read after an expected error, so the cases say nothing about the reader's state
      // from then on.
      return;
    }
    if (read.is_text) {
      EXPECT_EQ(read_text_field(bytes), read.text);
    } else {
      EXPECT_EQ(read_number_field(bytes), read.number);
    }
  }
}

// Each case runs four times. With 512 the short cases fit in one buffer, with 1 a refill falls
// between any two bytes, and 2 and 3 shift the boundary, so that pairs such as \r\n are sometimes
// split and sometimes whole.
INSTANTIATE_TEST_SUITE_P(Fields, FieldReaderTest,
                         ::testing::Combine(::testing::ValuesIn(field_cases),
                                            ::testing::Values(512, 1, 2, 3)),
                         [](const auto& info) {
                           // Builds names such as record_of_bob_buffer_512. They must be unique
                           // and use only letters, digits and underscores, so a new case needs a
                           // name of that form that is not yet taken.
                           return std::string(std::get<0>(info.param).name) + "_buffer_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Tens of megabytes with no line end are one field, read past after its
// first bytes.
TEST(FieldReaderLongLine, AFieldOfManyMegabytesKeepsItsFirstBytes) {
  // There is no comma, quote or line end in these 20,000,003 bytes, so the field ends where the
  // data does.
  const std::string bytes = "Ann" + std::string(20'000'000, 'x');
  TextBlockSource source(bytes);
  // Far smaller than the data: at least 39,063 fills are needed to get through it.
  char buffer[512];
  ByteReader reader(source, buffer);
  // The 3 letters of Ann and 252 of the x bytes make 255, the same limit as in the long cases of
  // the table.
  EXPECT_EQ(read_text_field(reader), "Ann" + std::string(252, 'x'));
  // The rest of the long field must already be gone. If the reader had stopped after 255 bytes,
  // this read would find more x bytes and return 0 instead of raising an error.
  EXPECT_THROW(read_number_field(reader), RunTimeError);
}

}  // namespace
}  // namespace ninthwise
