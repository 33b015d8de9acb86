// File channels on real files in a scratch directory: opening in each mode
// and its errors, where appending starts, when bytes reach the file, the
// selections, closing, and a disk that fills up.
#include "files/channels.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "support/console_fixture.hpp"
#include "support/scratch_directory.hpp"

namespace ninthwise {
namespace {

using testing::error_in_child;
using testing::error_of;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

// Gives each test a scratch directory, a test console and a channel table that shares the
// console's printer, so a print goes to the screen or to a file depending on the channel selected
// for writing.
class ChannelTest : public testing::InScratchDirectory {
 protected:
  testing::ConsoleFixture io_;
  testing::TestConsole& console_ = io_.console;
  Printer& printer_ = io_.printer;
  // Declared after io_, whose printer it uses: members are built in this order and destroyed in
  // reverse, so the printer outlives the table.
  ChannelTable channels_{printer_};

  void print_line(Long number, std::string_view text) {
    channels_.select_write_channel(number);
    printer_.print_text(text, LineEnd::printed);
  }

  // The numbers of the open channels, as "1 2 ".
  std::string open_numbers() {
    std::string numbers;
    // Goes one past each end of the usable range 1 to 255, so a channel wrongly opened as 0 or 256
    // would show up; is_open() has to answer for these too.
    for (Long number = 0; number <= 256; ++number) {
      if (channels_.is_open(number)) numbers += std::to_string(number) + " ";
    }
    return numbers;
  }
};

constexpr ChannelMode all_modes[] = {ChannelMode::reading, ChannelMode::writing,
                                     ChannelMode::appending};

const char* mode_name(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::reading:
      return "reading";
    case ChannelMode::writing:
      return "writing";
    case ChannelMode::appending:
      break;
  }
  return "appending";
}

// A cause of failure: what the directory holds, and the error for each mode
// (0: the open succeeds).
struct OpenCase {
  const char* name;
  // Runs on the table under test just before the open, so it can occupy channels as well as create
  // files.
  std::function<void(ChannelTable&)> set_up;
  std::string file_name;
  Long number;
  int reading;
  int writing;
  int appending;
};

void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

int expected_for(const OpenCase& c, ChannelMode mode) {
  switch (mode) {
    case ChannelMode::reading:
      return c.reading;
    case ChannelMode::writing:
      return c.writing;
    case ChannelMode::appending:
      break;
  }
  return c.appending;
}

void nothing(ChannelTable&) {}
void existing_file(ChannelTable&) { testing::write_file("f.txt", "x\r\n"); }

// Each row ends with the errors for reading, writing and appending, in that order. missing_file,
// for example, has file_not_found, 0, 0: reading needs the file to exist, the other two create it.
// The names become part of test names, so they must be unique and use only letters, digits and
// underscores.
const OpenCase open_cases[] = {
    {"existing_file", existing_file, "f.txt", 1, 0, 0, 0},
    {"empty_name", nothing, "", 1, bad_file_name_or_number, bad_file_name_or_number,
     bad_file_name_or_number},
    {"bad_name", nothing, "a+b", 1, bad_file_name, bad_file_name, bad_file_name},
    {"number_zero", existing_file, "f.txt", 0, bad_file_name_or_number, bad_file_name_or_number,
     bad_file_name_or_number},
    {"number_256", existing_file, "f.txt", 256, bad_file_name_or_number, bad_file_name_or_number,
     bad_file_name_or_number},
    {"number_255", existing_file, "f.txt", 255, 0, 0, 0},
    {"number_already_open",
     [](ChannelTable& channels) {
       existing_file(channels);
       testing::write_file("g.txt", "");
       channels.open_channel("g.txt", 1, ChannelMode::reading);
     },
     "f.txt", 1, file_already_open, file_already_open, file_already_open},
    {"same_file_open_for_writing",
     [](ChannelTable& channels) {
       existing_file(channels);
       // Channel 2 already writes f.txt, and the tested name is ./f.txt: the spelling does not
       // hide that both are one file. A second writer is refused, a reader is admitted.
       channels.open_channel("f.txt", 2, ChannelMode::writing);
     },
     "./f.txt", 1, 0, file_already_open, file_already_open},
    // The completed name is upper case, the host's names are not: another
    // case is refused as the same file for writing, yet read as the other
    // file it is.
    {"same_file_in_another_case",
     [](ChannelTable& channels) {
       existing_file(channels);
       channels.open_channel("f.txt", 2, ChannelMode::writing);
     },
     "F.TXT", 1, file_not_found, file_already_open, file_already_open},
    {"same_file_open_for_reading",
     [](ChannelTable& channels) {
       existing_file(channels);
       channels.open_channel("f.txt", 2, ChannelMode::reading);
     },
     "f.txt", 1, 0, file_already_open, file_already_open},
    {"missing_directory", nothing, "nodir/f.txt", 1, path_not_found, path_not_found,
     path_not_found},
    {"file_as_directory", existing_file, "f.txt/g.txt", 1, path_not_found, path_not_found,
     path_not_found},
    {"missing_file", nothing, "f.txt", 1, file_not_found, 0, 0},
    {"directory_of_that_name", [](ChannelTable&) { fs::create_directory("f.txt"); }, "f.txt", 1,
     path_file_access_error, path_file_access_error, path_file_access_error},
    // A pipe would stall the open or the reads; it is no text file.
    {"pipe_of_that_name", [](ChannelTable&) { ::mkfifo("f.txt", 0600); }, "f.txt", 1,
     path_file_access_error, path_file_access_error, path_file_access_error},
};

class OpenChannelTest : public ChannelTest,
                        public ::testing::WithParamInterface<std::tuple<OpenCase, ChannelMode>> {};

TEST_P(OpenChannelTest, OpensOrRaisesTheErrorOfItsCause) {
  const OpenCase& c = std::get<0>(GetParam());
  const ChannelMode mode = std::get<1>(GetParam());
  // The state to compare with is recorded after this step, so files and channels made by the
  // set-up are not blamed on the open.
  c.set_up(channels_);
  const bool existed = fs::exists(fs::symlink_status("f.txt"));
  const std::string open_before = open_numbers();
  const int error = error_of([&] { channels_.open_channel(c.file_name, c.number, mode); });
  EXPECT_EQ(error, expected_for(c, mode));
  if (error != 0) {
    // A failed open leaves no channel behind and closes none of the others.
    EXPECT_EQ(open_numbers(), open_before);
    // A failed open creates nothing.
    EXPECT_EQ(fs::exists(fs::symlink_status("f.txt")), existed);
  } else {
    EXPECT_TRUE(channels_.is_open(c.number));
  }
}

INSTANTIATE_TEST_SUITE_P(Causes, OpenChannelTest,
                         ::testing::Combine(::testing::ValuesIn(open_cases),
                                            ::testing::ValuesIn(all_modes)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  mode_name(std::get<1>(info.param));
                         });

// Where the current directory is gone, a name that needs it cannot be
// completed (68); an empty name is refused as such and an absolute name is
// opened all the same.
TEST_F(ChannelTest, ANameThatNeedsNoCurrentDirectoryIgnoresAMissingOne) {
  write_file("f.txt", "Ann\r\n");
  const std::string absolute = (directory_ / "f.txt").string();
  fs::create_directory("gone");
  // A process may stand in a directory that is then removed; from there on, relative names have no
  // base. The removal itself must go through directory_, since "gone" would be sought inside gone.
  fs::current_path("gone");
  fs::remove(directory_ / "gone");
  for (const ChannelMode mode : all_modes) {
    EXPECT_EQ(error_of([&] { channels_.open_channel("", 1, mode); }), bad_file_name_or_number)
        << mode_name(mode);
    EXPECT_EQ(error_of([&] { channels_.open_channel("data.nxr", 1, mode); }), device_unavailable)
        << mode_name(mode);
  }
  EXPECT_EQ(error_of([&] { channels_.open_channel(absolute, 1, ChannelMode::reading); }), 0);
  channels_.select_read_channel(1);
  EXPECT_EQ(channels_.read_text_field(), "Ann");
  channels_.end_channel_read();
  channels_.close_channels({1});
  EXPECT_EQ(error_of([&] { channels_.open_channel(absolute, 2, ChannelMode::appending); }), 0);
  print_line(2, "Bob");
  channels_.close_channels({2});
  EXPECT_EQ(read_file(absolute), "Ann\r\nBob\r\n");
}

TEST_F(ChannelTest, ImmutableFileIsReadButNotWritten) {
  write_file("f.txt", "Ann\r\n");
  // Setting the flag needs sufficient rights and support from the file system, so the test is
  // skipped where it fails. Unlike permission bits, the flag stops root from writing too.
  if (!testing::make_immutable("f.txt")) GTEST_SKIP() << "chattr +i is not supported here";
  EXPECT_EQ(error_of([&] { channels_.open_channel("f.txt", 1, ChannelMode::reading); }), 0);
  // Open for reading, the file would be refused for writing as open already.
  channels_.close_channels({1});
  EXPECT_EQ(error_of([&] { channels_.open_channel("f.txt", 2, ChannelMode::writing); }),
            path_file_access_error);
  EXPECT_EQ(error_of([&] { channels_.open_channel("f.txt", 3, ChannelMode::appending); }),
            path_file_access_error);
  // The checks above are EXPECTs, which do not leave the test, so this line is reached even when
  // one of them fails. A file still immutable could not be deleted with the scratch directory.
  testing::make_mutable("f.txt");
  EXPECT_EQ(read_file("f.txt"), "Ann\r\n");
}

TEST_F(ChannelTest, CreatingInAnImmutableDirectoryIsRefused) {
  fs::create_directory("locked");
  if (!testing::make_immutable("locked")) GTEST_SKIP() << "chattr +i is not supported here";
  EXPECT_EQ(error_of([&] { channels_.open_channel("locked/f.txt", 2, ChannelMode::writing); }),
            path_file_access_error);
  testing::make_mutable("locked");
}

// The limit on open files is "any other failure", whose error depends on the
// mode. The child uses up its descriptors before it opens.
bool use_up_descriptors() {
  // Both the soft and the hard limit drop to 64, and an unprivileged process cannot raise the hard
  // one again, so this belongs in a child process.
  const rlimit limit{64, 64};
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // Copies descriptor 0 until the limit stops it. The copies must stay open, or the tested open
  // would find a free descriptor.
  while (::dup(0) >= 0) {
  }
  // EMFILE confirms that the limit ended the loop; another cause, such as a closed descriptor 0,
  // makes the set-up report failure.
  return errno == EMFILE;
}

TEST_F(ChannelTest, TheLimitOnOpenFilesGivesTheErrorOfTheMode) {
  write_file("f.txt", "x");
  for (const ChannelMode mode : all_modes) {
    ChannelTable& channels = channels_;
    // The open happens in the child, on its own copy of the table, so channel 1 is still free for
    // the next mode.
    const int error = error_in_child(
        use_up_descriptors, [&channels, mode] { channels.open_channel("f.txt", 1, mode); });
    const int expected = mode == ChannelMode::reading   ? file_not_found
                         : mode == ChannelMode::writing ? too_many_files
                                                        : path_file_access_error;
    EXPECT_EQ(error, expected) << mode_name(mode);
  }
}

TEST_F(ChannelTest, RecordLengthMustBePositive) {
  write_file("f.txt", "x");
  // The last argument is the record length: 0 is refused, while BlockTest shows that 1 works.
  EXPECT_EQ(error_of([&] { channels_.open_channel("f.txt", 1, ChannelMode::reading, 0); }),
            illegal_function_call);
  EXPECT_FALSE(channels_.is_open(1));
}

TEST_F(ChannelTest, WritingAndClosingAtOnceEmptiesTheFile) {
  write_file("f.txt", "old content\r\n");
  channels_.open_channel("f.txt", 2, ChannelMode::writing);
  EXPECT_EQ(read_file("f.txt"), "old content\r\n");  // cut only when closed
  channels_.close_channels({2});
  EXPECT_TRUE(fs::exists("f.txt"));
  EXPECT_EQ(fs::file_size("f.txt"), 0u);
  channels_.open_channel("new.txt", 2, ChannelMode::writing);
  channels_.close_channels({2});
  EXPECT_EQ(fs::file_size("new.txt"), 0u);
}

TEST_F(ChannelTest, TwoPrintedLinesAreTheirBytesWithCrLf) {
  channels_.open_channel("f.txt", 3, ChannelMode::writing);
  print_line(3, "Bob");
  channels_.select_write_channel(3);
  // A number is printed with a space before and after it, so 5 reaches the file as " 5 ".
  printer_.print_number(5, LineEnd::printed);
  channels_.close_channels({3});
  EXPECT_EQ(read_file("f.txt"), "Bob\r\n 5 \r\n");
  EXPECT_EQ(console_.screen_text(), "");
}

// Bytes reach the file a full buffer at a time; the first block also cuts
// what the file held before.
struct BlockCase {
  const char* name;
  std::optional<Long> record_length;
  std::size_t block;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BlockTest : public ChannelTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, BytesReachTheFileByFullBuffers) {
  const BlockCase& c = GetParam();
  // Longer than each of the blocks, so the file's size shows whether the old bytes have been cut.
  write_file("f.txt", std::string(3000, 'o'));
  channels_.open_channel("f.txt", 2, ChannelMode::writing, c.record_length);
  channels_.select_write_channel(2);
  printer_.print_text(std::string(c.block, 'n'), LineEnd::omitted);
  // The buffer is exactly full but not yet written: it goes out when a further byte needs room, so
  // the old 3000 bytes still stand.
  EXPECT_EQ(fs::file_size("f.txt"), 3000u);
  printer_.print_text("n", LineEnd::omitted);
  // The extra byte pushed the full block out and is itself still in the buffer. With the default
  // buffer the file goes from 3000 bytes to 512, then to 515 at the close: 513 letters and CR LF.
  EXPECT_EQ(read_file("f.txt"), std::string(c.block, 'n'));
  printer_.print_text("", LineEnd::printed);
  channels_.close_channels({2});
  EXPECT_EQ(read_file("f.txt"), std::string(c.block + 1, 'n') + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Buffers, BlockTest,
                         ::testing::Values(BlockCase{"default", std::nullopt, 512},
                                           BlockCase{"record_length_16", 16, 16},
                                           BlockCase{"record_length_1", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AppendCase {
  const char* name;
  std::optional<std::string> before;  // nothing: the file is missing
  std::string after;
};

const std::string marks(std::size_t count) { return std::string(count, '\x1a'); }

// Appending looks for a mark in the last 128 bytes and overwrites from the first one there without
// cutting the file; otherwise it goes on at the end. With "Old" and 7 marks, writing starts at
// offset 3, and the 5 bytes of the new line leave 2 marks. In 10 + 1 + 127 = 138 bytes the tail
// starts at offset 10, right on the mark, and 4 of the 127 y are overwritten, leaving 123. One
// more y makes 139 bytes: the tail starts at 11 and misses the mark at 10.
const AppendCase append_cases[] = {
    {"missing_file", std::nullopt, "Ann\r\n"},
    {"empty_file", "", "Ann\r\n"},
    {"after_the_end", "Old\r\n", "Old\r\nAnn\r\n"},
    {"over_the_first_mark", "Old" + marks(7), "OldAnn\r\n" + marks(2)},
    {"mark_128_bytes_before_the_end", std::string(10, 'x') + marks(1) + std::string(127, 'y'),
     std::string(10, 'x') + "Ann\r\n" + std::string(123, 'y')},
    {"mark_129_bytes_before_the_end", std::string(10, 'x') + marks(1) + std::string(128, 'y'),
     std::string(10, 'x') + marks(1) + std::string(128, 'y') + "Ann\r\n"},
    {"mark_far_before_the_end", "A" + marks(1) + std::string(200, 'b'),
     "A" + marks(1) + std::string(200, 'b') + "Ann\r\n"},
    {"mark_at_the_very_start", marks(1), "Ann\r\n"},
};

void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.name; }

class AppendTest : public ChannelTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, WritingStartsAtTheFirstMarkOfTheTailOrAtTheEnd) {
  const AppendCase& c = GetParam();
  if (c.before) write_file("f.txt", *c.before);
  channels_.open_channel("f.txt", 3, ChannelMode::appending);
  print_line(3, "Ann");
  channels_.close_channels({3});
  EXPECT_EQ(read_file("f.txt"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Tails, AppendTest, ::testing::ValuesIn(append_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, AMarkWrittenIntoATextEndsItForAReader) {
  channels_.open_channel("f.txt", 2, ChannelMode::writing);
  // The literal is split because a hex escape takes in all the hex digits that follow: joined,
  // \x1ab would be read as one escape.
  print_line(2,
             "Bo\x1a"
             "b");
  print_line(2, " 5 ");
  channels_.close_channels({2});
  channels_.open_channel("f.txt", 1, ChannelMode::reading);
  channels_.select_read_channel(1);
  EXPECT_EQ(channels_.read_text_field(), "Bo");
  // The 5 lies behind the mark, so for the reader the file has already ended.
  EXPECT_EQ(error_of([&] { channels_.read_number_field(); }), input_past_end);
}

TEST_F(ChannelTest, FieldsAreReadAcrossBufferRefills) {
  write_file("f.txt", std::string(600, 'a') + ", 7 \r\nrest\r\n");
  channels_.open_channel("f.txt", 1, ChannelMode::reading);
  channels_.select_read_channel(1);
  // The field yields its first 255 letters; the other 345 are consumed up to the comma, or the
  // next field would begin among them.
  EXPECT_EQ(channels_.read_text_field(), std::string(255, 'a'));
  channels_.end_channel_read();
  // Selecting again resumes where the previous statement stopped; it does not rewind the file.
  channels_.select_read_channel(1);
  EXPECT_EQ(channels_.read_number_field(), 7);
  EXPECT_EQ(channels_.read_text_field(), "rest");
  channels_.end_channel_read();
}

TEST_F(ChannelTest, SeveralReadersOfOneFileReadIndependently) {
  write_file("f.txt", "Ann\r\n 3 \r\n");
  channels_.open_channel("f.txt", 1, ChannelMode::reading);
  channels_.open_channel("f.txt", 2, ChannelMode::reading);
  channels_.select_read_channel(1);
  EXPECT_EQ(channels_.read_text_field(), "Ann");
  channels_.select_read_channel(2);
  EXPECT_EQ(channels_.read_text_field(), "Ann");
  channels_.select_read_channel(1);
  EXPECT_EQ(channels_.read_number_field(), 3);
}

struct SelectCase {
  const char* name;
  std::function<void(ChannelTable&)> action;
  int error;
};

// The channels are those SelectTest opens: 1 reads, 2 writes, 3 appends, and 4 is not open. A
// number that is not open gives bad_file_name_or_number, but an open channel of the wrong
// direction gives input_past_end when selected for reading and bad_file_mode when selected for
// writing.
const SelectCase select_cases[] = {
    {"read_not_open", [](ChannelTable& t) { t.select_read_channel(4); }, bad_file_name_or_number},
    {"read_number_zero", [](ChannelTable& t) { t.select_read_channel(0); },
     bad_file_name_or_number},
    {"read_number_256", [](ChannelTable& t) { t.select_read_channel(256); },
     bad_file_name_or_number},
    {"read_from_writing", [](ChannelTable& t) { t.select_read_channel(2); }, input_past_end},
    {"read_from_appending", [](ChannelTable& t) { t.select_read_channel(3); }, input_past_end},
    {"write_not_open", [](ChannelTable& t) { t.select_write_channel(4); }, bad_file_name_or_number},
    {"write_number_zero", [](ChannelTable& t) { t.select_write_channel(0); },
     bad_file_name_or_number},
    {"write_to_reading", [](ChannelTable& t) { t.select_write_channel(1); }, bad_file_mode},
    {"field_without_selection", [](ChannelTable& t) { t.read_text_field(); },
     bad_file_name_or_number},
    {"field_after_end_of_statement",
     [](ChannelTable& t) {
       t.select_read_channel(1);
       // This ends the selection, not the channel, which stays open; a field cannot be read
       // without a selection.
       t.end_channel_read();
       t.read_number_field();
     },
     bad_file_name_or_number},
    {"write_after_close",
     [](ChannelTable& t) {
       t.close_channels({2});
       t.select_write_channel(2);
     },
     bad_file_name_or_number},
};

void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.name; }

class SelectTest : public ChannelTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, RaisesItsError) {
  write_file("r.txt", "Ann\r\n");
  channels_.open_channel("r.txt", 1, ChannelMode::reading);
  channels_.open_channel("w.txt", 2, ChannelMode::writing);
  channels_.open_channel("a.txt", 3, ChannelMode::appending);
  EXPECT_EQ(error_of([&] { GetParam().action(channels_); }), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Statements, SelectTest, ::testing::ValuesIn(select_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, ClosingSkipsNumbersNotOpenAndAnEmptyListClosesAll) {
  channels_.open_channel("a.txt", 2, ChannelMode::writing);
  channels_.open_channel("b.txt", 7, ChannelMode::appending);
  print_line(2, "two");
  print_line(7, "seven");
  // 5 is not open, 0 and 300 are no channel numbers, and none of them raises an error, as
  // selecting them would. Number 2 comes last, so it is closed only if the list is worked through
  // past them.
  channels_.close_channels({5, 0, 300, 2});
  EXPECT_FALSE(channels_.is_open(2));
  EXPECT_TRUE(channels_.is_open(7));
  EXPECT_EQ(read_file("a.txt"), "two\r\n");
  channels_.close_channels({});
  EXPECT_FALSE(channels_.is_open(7));
  EXPECT_EQ(read_file("b.txt"), "seven\r\n");
  // The numbers are free again.
  channels_.open_channel("a.txt", 2, ChannelMode::reading);
}

TEST_F(ChannelTest, ClosingAllWritesOutEveryChannel) {
  channels_.open_channel("a.txt", 1, ChannelMode::writing);
  // 255 is the highest number, so a loop over the channels that stopped one short would miss it.
  channels_.open_channel("b.txt", 255, ChannelMode::appending);
  print_line(1, "one");
  channels_.select_write_channel(255);
  printer_.print_text("unended", LineEnd::omitted);
  channels_.cancel_selection();
  channels_.close_all_channels();
  EXPECT_EQ(read_file("a.txt"), "one\r\n");
  // Closing writes what is buffered and adds no line end of its own.
  EXPECT_EQ(read_file("b.txt"), "unended");
}

TEST_F(ChannelTest, CancelledSelectionGivesThePrintsBackToTheConsole) {
  channels_.open_channel("f.txt", 2, ChannelMode::writing);
  channels_.select_write_channel(2);
  printer_.print_text("file", LineEnd::omitted);
  // Four letters are far fewer than a full buffer, so they may still be waiting in the channel;
  // dropping the selection must neither lose them nor send them to the screen.
  channels_.cancel_selection();
  printer_.print_text("screen", LineEnd::printed);
  channels_.close_channels({2});
  EXPECT_EQ(read_file("f.txt"), "file");
  EXPECT_EQ(console_.row_text(1), "screen");
}

// The printer must never be left pointing at a channel that is gone.
TEST_F(ChannelTest, ClosingTheSelectedChannelDropsTheSelection) {
  channels_.open_channel("f.txt", 2, ChannelMode::writing);
  channels_.select_write_channel(2);
  printer_.print_text("partial", LineEnd::omitted);
  channels_.close_channels({2});
  EXPECT_EQ(printer_.destination(), nullptr);
  printer_.print_text("screen", LineEnd::printed);
  EXPECT_EQ(read_file("f.txt"), "partial");
}

// A file may grow to only 100 bytes in these children: the host refuses the
// rest as it would on a full disk.
bool limit_file_size() {
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write beyond the limit returns an error instead of killing the
  // process, and a write that crosses it is cut short at byte 100.
  const rlimit limit{100, 100};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST_F(ChannelTest, ADiskThatFillsWhileClosingGivesDiskFullAndFreesTheNumber) {
  const int error = error_in_child(limit_file_size, [&] {
    channels_.open_channel("f.txt", 2, ChannelMode::writing);
    channels_.select_write_channel(2);
    // 300 letters and CR LF are 302 bytes, fewer than the 512 of the buffer, so the first write to
    // the file, and with it the failure, comes at the close.
    printer_.print_text(std::string(300, 'z'), LineEnd::printed);
    const int closing = error_of([&] { channels_.close_channels({2}); });
    // Closed all the same: the end sequence does not meet it again.
    if (channels_.is_open(2)) ::_exit(200);
    channels_.close_all_channels();
    // Raised again so that the error caught inside the child becomes the child's result, which the
    // parent compares.
    raise_error(static_cast<ErrorNumber>(closing));
  });
  EXPECT_EQ(error, disk_full);
  EXPECT_EQ(read_file("f.txt"), std::string(100, 'z'));
}

TEST_F(ChannelTest, ADiskThatFillsAtAFullBufferGivesDiskFull) {
  const int error = error_in_child(limit_file_size, [&] {
    channels_.open_channel("f.txt", 2, ChannelMode::writing);
    channels_.select_write_channel(2);
    // 513 letters are one more than the buffer holds: the last one forces the full 512 bytes out,
    // and only 100 of them fit.
    const int printing =
        error_of([&] { printer_.print_text(std::string(513, 'z'), LineEnd::omitted); });
    // Status 200 makes the parent's check for disk_full fail if the failed print has left the
    // channel open.
    if (channels_.is_open(2)) ::_exit(200);
    channels_.cancel_selection();
    channels_.close_all_channels();
    raise_error(static_cast<ErrorNumber>(printing));
  });
  EXPECT_EQ(error, disk_full);
  EXPECT_EQ(fs::file_size("f.txt"), 100u);
}

}  // namespace
}  // namespace ninthwise
