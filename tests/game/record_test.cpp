// The record file on real files: what start-up reads, when a game's score
// replaces it, how names are stored so that they read back, and that a
// refused or failing replacement leaves the old record whole.
#include "game/record.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/console_fixture.hpp"
#include "support/scratch_directory.hpp"

namespace ninthwise {
namespace {

using namespace std::string_literals;
using testing::error_in_child;
using testing::error_of;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;

class RecordTest : public testing::InScratchDirectory {
 protected:
  testing::ConsoleFixture io_;
  Printer& printer_ = io_.printer;
  ChannelTable channels_{printer_};
  GameState game_;
  FilePlace place_;
  // The console double's pause returns at once: a held lock is given up
  // without a wait.
  Pause pause_ = [this](std::chrono::milliseconds time) { io_.console.pause(time); };

  // A game by this player with this score, against this record.
  void finish_game(const Text& player, Number score, Number record = 0) {
    game_.player_name = player;
    game_.score = score;
    game_.record_score = record;
    update_record(game_, channels_, printer_, pause_, place_);
  }
  // Nothing of the save stays open, and nothing but the record is left.
  void expect_only_the_record_left() {
    EXPECT_EQ(listing(), "data.nxr ");
    EXPECT_FALSE(channels_.is_open(1));
    EXPECT_FALSE(channels_.is_open(3));
  }
  // What the next start reads.
  GameState next_start() {
    ChannelTable channels(printer_);
    GameState game;
    FilePlace place;
    load_record(game, channels, place);
    return game;
  }
};

struct LoadCase {
  const char* name;
  std::optional<std::string> bytes;  // nothing: no record file
  int error;
  Text holder;
  Number score;
};
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

const LoadCase load_cases[] = {
    {"bob_with_5", "Bob\r\n 5 \r\n", 0, "Bob", 5},
    {"fresh_installation", "Noname\r\n 0 \r\n", 0, "Noname", 0},
    {"missing_file", std::nullopt, file_not_found, "", 0},
    {"empty_file", "", input_past_end, "", 0},
    {"name_line_only", "Bob\r\n", input_past_end, "", 0},
    {"no_number_on_the_second_line", "Bob\r\nabc\r\n", 0, "Bob", 0},
    {"number_too_large", "Bob\r\n1E39\r\n", overflow, "", 0},
    {"type_mark_that_does_not_fit", "Bob\r\n2.5%\r\n", type_mismatch, "", 0},
    {"extra_lines_are_ignored", "Bob\r\n 5 \r\nmore\r\n 9 \r\n", 0, "Bob", 5},
    {"negative_score", "Bob\r\n-5 \r\n", 0, "Bob", -5},
    // As an unquoted name line would hold it: the comma ends the name.
    {"unquoted_comma", "Smith, J\r\n 5 \r\n", 0, "Smith", 0},
    {"quoted_comma", "\"Smith, J\"\r\n 5 \r\n", 0, "Smith, J", 5},
};

class LoadRecordTest : public RecordTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRecordTest, ReadsTheHolderAndTheScore) {
  const LoadCase& c = GetParam();
  if (c.bytes) write_file("data.nxr", *c.bytes);
  const int error = error_of([&] { load_record(game_, channels_, place_); });
  EXPECT_EQ(error, c.error);
  if (error == 0) {
    EXPECT_EQ(game_.record_holder, c.holder);
    EXPECT_EQ(game_.record_score, c.score);
    EXPECT_FALSE(channels_.is_open(1));
  }
  // Loading never creates the file.
  EXPECT_EQ(fs::exists("data.nxr"), c.bytes.has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, LoadRecordTest, ::testing::ValuesIn(load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, ADirectoryNamedLikeTheRecordIsAnAccessError) {
  fs::create_directory("data.nxr");
  EXPECT_EQ(error_of([&] { load_record(game_, channels_, place_); }), path_file_access_error);
}

struct UpdateCase {
  const char* name;
  Number record;
  Number score;
  bool rewritten;
  bool removed = false;  // the record file was removed during the game
};
void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

const UpdateCase update_cases[] = {
    {"equal_score", 5, 5, false},
    {"one_higher", 5, 6, true},
    {"lower", 5, 4, false},
    {"first_turn_lost_against_0", 0, 0, false},
    {"one_won_turn_against_0", 0, 1, true},
    // A game that only equals the record, or scores less, leaves the file
    // alone: one removed during the game is not created again.
    {"equal_score_record_removed", 5, 5, false, true},
    {"lower_record_removed", 5, 4, false, true},
    {"one_higher_record_removed", 5, 6, true, true},
};

class UpdateRecordTest : public RecordTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateRecordTest, RewritesOnlyABetterScore) {
  const UpdateCase& c = GetParam();
  const std::string old = "Bob\r\n " + std::to_string(static_cast<int>(c.record)) + " \r\n";
  if (!c.removed) write_file("data.nxr", old);
  game_.record_holder = "Bob";
  finish_game("Ann", c.score, c.record);
  if (c.rewritten) {
    EXPECT_EQ(read_file("data.nxr"),
              "Ann\r\n " + std::to_string(static_cast<int>(c.score)) + " \r\n");
    EXPECT_EQ(game_.record_score, c.score);
    EXPECT_EQ(game_.record_holder, "Ann");
  } else {
    if (!c.removed) {
      EXPECT_EQ(read_file("data.nxr"), old);
    }
    EXPECT_EQ(game_.record_score, c.record);
    EXPECT_EQ(game_.record_holder, "Bob");
  }
  EXPECT_EQ(listing(), c.removed && !c.rewritten ? "" : "data.nxr ");
}

INSTANTIATE_TEST_SUITE_P(Scores, UpdateRecordTest, ::testing::ValuesIn(update_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record in memory follows the file: a later game of the same run that
// beats the start-up record but not the new one leaves the new one alone.
TEST_F(RecordTest, ALaterLowerGameOfTheRunKeepsTheHigherRecord) {
  write_file("data.nxr", "Bob\r\n 5 \r\n");
  finish_game("Ann", 9, 5);
  game_.player_name = "Ann";
  game_.score = 7;
  update_record(game_, channels_, printer_, pause_, place_);
  EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 9 \r\n");
  EXPECT_EQ(game_.record_score, 9);
}

// Another player's game in the same directory may have written the record
// since this run read it: a score is measured against what the file holds
// when it is replaced, and the record in memory takes what the file holds. A
// file that no longer reads as a record is not one to replace: the save
// ends with the reading's error, the file and the record in memory as they
// were.
struct RecheckCase {
  const char* name;
  std::optional<std::string> now;  // nothing: the file is gone
  std::string after;
  Text holder;
  Number record;
  int error = 0;
};
void PrintTo(const RecheckCase& c, std::ostream* out) { *out << c.name; }

const RecheckCase recheck_cases[] = {
    {"higher_since", "Cy\r\n 9 \r\n", "Cy\r\n 9 \r\n", "Cy", 9},
    {"equal_since", "Cy\r\n 6 \r\n", "Cy\r\n 6 \r\n", "Cy", 6},
    {"lower_since", "Cy\r\n 2 \r\n", "Ann\r\n 6 \r\n", "Ann", 6},
    {"unchanged", "Bob\r\n 5 \r\n", "Ann\r\n 6 \r\n", "Ann", 6},
    {"removed_since", std::nullopt, "Ann\r\n 6 \r\n", "Ann", 6},
    {"emptied_since", "", "", "Bob", 5, input_past_end},
    {"cut_after_the_name", "Cy\r\n", "Cy\r\n", "Bob", 5, input_past_end},
    // A broken comparison with what cannot be a Number would let a lower
    // score in.
    {"score_that_overflows", "Cy\r\n1E+40\r\n", "Cy\r\n1E+40\r\n", "Bob", 5, overflow},
    {"score_of_the_wrong_type", "Cy\r\n2.5%\r\n", "Cy\r\n2.5%\r\n", "Bob", 5, type_mismatch},
    // Someone's other file in the record's place.
    {"a_key_file", "ssh-ed25519 AAAAC3Nza me@host\n", "ssh-ed25519 AAAAC3Nza me@host\n", "Bob", 5,
     input_past_end},
};

class RecheckRecordTest : public RecordTest, public ::testing::WithParamInterface<RecheckCase> {};

TEST_P(RecheckRecordTest, TheScoreMustBeatWhatTheFileHoldsNow) {
  const RecheckCase& c = GetParam();
  if (c.now) write_file("data.nxr", *c.now);
  game_.record_holder = "Bob";
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), c.error);
  EXPECT_EQ(read_file("data.nxr"), c.after);
  EXPECT_EQ(game_.record_holder, c.holder);
  EXPECT_EQ(game_.record_score, c.record);
  expect_only_the_record_left();
}

INSTANTIATE_TEST_SUITE_P(Files, RecheckRecordTest, ::testing::ValuesIn(recheck_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// How another process holds a lock: the two kinds of locks a process may
// take on a file it may only read, and the write lock that only a process
// that may write it can take, as a save does.
enum class Hold { shared_flock, exclusive_flock, read_lock, write_lock };

struct HeldLockCase {
  const char* name;
  const char* locked;  // what another process has locked
  Hold how;
  int error;  // of the save
};
void PrintTo(const HeldLockCase& c, std::ostream* out) { *out << c.name; }

const HeldLockCase held_lock_cases[] = {
    // Someone who may only read the record neither delays nor denies a save.
    {"record_by_a_reader_with_flock", "data.nxr", Hold::shared_flock, 0},
    {"record_for_good_with_flock", "data.nxr", Hold::exclusive_flock, 0},
    {"record_by_a_reader", "data.nxr", Hold::read_lock, 0},
    {"record_by_a_stopped_save", "data.nxr", Hold::write_lock, permission_denied},
    // The folder is not what saves lock: any player who may read it could
    // hold that for good.
    {"folder_by_a_reader", ".", Hold::shared_flock, 0},
    {"folder_for_good", ".", Hold::exclusive_flock, 0},
};

// Answers whether the lock is held; the descriptor is left in held.
bool hold_lock(const char* name, Hold how, int& held) {
  held = ::open(name, (how == Hold::write_lock ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (held < 0) return false;
  switch (how) {
    case Hold::shared_flock:
      return ::flock(held, LOCK_SH | LOCK_NB) == 0;
    case Hold::exclusive_flock:
      return ::flock(held, LOCK_EX | LOCK_NB) == 0;
    case Hold::read_lock:
    case Hold::write_lock:
      break;
  }
  struct flock lock {};
  lock.l_type = how == Hold::write_lock ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(held, F_OFD_SETLK, &lock) == 0;
}

// Another player's save holds the record's lock: this one waits through the
// pause it is given, and once the lock is free takes the record the other
// save renamed over the file meanwhile, which it does not beat.
TEST_F(RecordTest, ASaveWaitsForTheOneRunningAndKeepsTheRecordItWrote) {
  write_file("data.nxr", "Bob\r\n 5 \r\n");
  int held = -1;
  if (!hold_lock("data.nxr", Hold::write_lock, held)) {
    ::close(held);
    GTEST_SKIP() << "no locks on this file system";
  }
  int paused[2];
  ASSERT_EQ(::pipe(paused), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The copy of the lock would keep it held for the child itself.
    ::close(held);
    pause_ = [&](std::chrono::milliseconds time) {
      [[maybe_unused]] const ssize_t told = ::write(paused[1], "p", 1);
      ::usleep(static_cast<useconds_t>(time.count() * 1000));
    };
    ::_exit(error_of([&] { finish_game("Ann", 6, 5); }));
  }
  ASSERT_GT(child, 0);
  pollfd waiting{paused[0], POLLIN, 0};
  const bool waited = ::poll(&waiting, 1, 10'000) == 1;
  // The running save renames its better record over the file and is done.
  write_file("other-save", "Cy\r\n 9 \r\n");
  ASSERT_EQ(::rename("other-save", "data.nxr"), 0);
  ::close(held);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(paused[0]);
  ::close(paused[1]);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file("data.nxr"), "Cy\r\n 9 \r\n");
  EXPECT_EQ(listing(), "data.nxr ");
}

class HeldLockTest : public RecordTest, public ::testing::WithParamInterface<HeldLockCase> {};

// A lock that is not given back never freezes the game: a save's lock held
// on is waited for a few seconds in all, then the save fails with the record
// as it was; a reader's lock is not waited for at all.
TEST_P(HeldLockTest, IsWaitedForAFewSecondsAtMost) {
  const HeldLockCase& c = GetParam();
  write_file("data.nxr", "Bob\r\n 5 \r\n");
  int held = -1;
  const bool holding = hold_lock(c.locked, c.how, held);
  if (!holding) {
    ::close(held);
    GTEST_SKIP() << "no locks on this file system";
  }
  std::chrono::milliseconds paused{0};
  pause_ = [&](std::chrono::milliseconds time) { paused += time; };
  game_.record_holder = "Bob";
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), c.error);
  ::close(held);
  if (c.error != 0) {
    EXPECT_GE(paused, std::chrono::seconds(1));
    EXPECT_LE(paused, std::chrono::seconds(10));
    EXPECT_EQ(read_file("data.nxr"), "Bob\r\n 5 \r\n");
    EXPECT_EQ(game_.record_score, 5);
  } else {
    EXPECT_EQ(paused, std::chrono::milliseconds(0));
    EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 6 \r\n");
  }
  expect_only_the_record_left();
}

INSTANTIATE_TEST_SUITE_P(Locks, HeldLockTest, ::testing::ValuesIn(held_lock_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A save killed before its rename left its new file; the next save removes
// such files of the player's and nothing that only looks like one, not even
// a name of the same length that ends in six letters or digits.
TEST_F(RecordTest, NewFilesLeftByAKilledSaveAreRemoved) {
  write_file("data.nxr", "Bob\r\n 5 \r\n");
  write_file(".data.nxr.new-Ab3xY9", "Dan\r\n");
  write_file(".data.nxr.new-000000", "");
  for (const char* kept :
       {"data.nxr-backup", "data.nxr-before", "data.nxr-old123", "data.nxr-Ab3xY9",
        ".data.nxr.new-Ab3xY", ".data.nxr.new-Ab3xY90", ".data.nxr.new-Ab.xY9",
        "data.nxr.new-Ab3xY9", ".other.nxr.new-Ab3xY9", "keep_my_files.ABC123", "keep-me"}) {
    write_file(kept, "kept");
  }
  fs::create_directory(".data.nxr.new-dirXY9");
  fs::create_symlink("keep-me", ".data.nxr.new-linkXY");
  // Another player's file with the mark is that player's to remove.
  write_file(".data.nxr.new-theirs", "Cy\r\n");
  const bool theirs = ::chown(".data.nxr.new-theirs", 4801, 4801) == 0;
  finish_game("Ann", 6, 5);
  EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 6 \r\n");
  EXPECT_EQ(read_file("keep-me"), "kept");
  EXPECT_EQ(listing(),
            std::string(".data.nxr.new-Ab.xY9 .data.nxr.new-Ab3xY .data.nxr.new-Ab3xY90 "
                        ".data.nxr.new-dirXY9 .data.nxr.new-linkXY ") +
                (theirs ? ".data.nxr.new-theirs " : "") +
                ".other.nxr.new-Ab3xY9 data.nxr data.nxr-Ab3xY9 data.nxr-backup data.nxr-before "
                "data.nxr-old123 data.nxr.new-Ab3xY9 keep-me keep_my_files.ABC123 ");
}

// The same beside a linked record's file: only the game's own new files go.
TEST_F(RecordTest, FilesBesideALinkedRecordAreKept) {
  fs::create_directory("store");
  write_file("store/real.nxr", "Bob\r\n 5 \r\n");
  write_file("store/real.nxr-backup", "kept");
  write_file("store/.real.nxr.new-Ab3xY9", "Dan\r\n");
  fs::create_symlink("store/real.nxr", "data.nxr");
  finish_game("Ann", 6, 5);
  EXPECT_EQ(read_file("store/real.nxr"), "Ann\r\n 6 \r\n");
  EXPECT_EQ(read_file("store/real.nxr-backup"), "kept");
  EXPECT_FALSE(fs::exists("store/.real.nxr.new-Ab3xY9"));
}

TEST_F(RecordTest, AMissingRecordIsCreated) {
  finish_game("Ann", 2);
  EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 2 \r\n");
}

struct NameCase {
  const char* name;
  Text typed;
  Text line;      // as stored
  Text reads_as;  // as the next start reads it
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase name_cases[] = {
    {"plain", "Bob", "Bob", "Bob"},
    {"noname", "Noname", "Noname", "Noname"},
    {"inner_blanks", "Ann Lee", "Ann Lee", "Ann Lee"},
    {"quote_inside", "Bo\"b", "Bo\"b", "Bo\"b"},
    {"quote_last", "Bob\"", "Bob\"", "Bob\""},
    {"trailing_tab", "Ann\t", "Ann\t", "Ann\t"},
    {"empty", "", "", ""},
    {"comma", "Smith, John", "\"Smith, John\"", "Smith, John"},
    {"leading_space", " Ann", "\" Ann\"", " Ann"},
    {"trailing_space", "Ann ", "\"Ann \"", "Ann "},
    {"leading_tab", "\tAnn", "\"\tAnn\"", "\tAnn"},
    {"only_spaces", "   ", "\"   \"", "   "},
    {"carriage_return", "a\rb", "\"a\rb\"", "a\rb"},
    {"line_feed", "a\nb", "\"a\nb\"", "a\nb"},
    // Cannot be stored as typed: the closest form that reads back.
    {"end_mark",
     "Bo\x1a"
     "b",
     "Bob", "Bob"},
    // Nothing of it can be stored: kept as a player who typed no name is.
    {"only_an_end_mark", "\x1a", "Noname", "Noname"},
    {"only_null_bytes", "\0\0"s, "Noname", "Noname"},
    {"only_end_marks_and_null_bytes", "\x1a\0\x1a"s, "Noname", "Noname"},
    {"null_byte", "Bo\0b"s, "Bob", "Bob"},
    {"end_mark_and_comma",
     "A\x1a"
     ",B",
     "\"A,B\"", "A,B"},
    {"leading_quote", "\"Bob", "'Bob", "'Bob"},
    {"quote_and_comma", "Say \"hi\", Bob", "\"Say 'hi', Bob\"", "Say 'hi', Bob"},
    {"quote_and_leading_space", " Bo\"b", "\" Bo'b\"", " Bo'b"},
    // Longer than a typed line: no field reads back more.
    {"longer_than_a_typed_line", std::string(300, 'a'), std::string(255, 'a'),
     std::string(255, 'a')},
    {"long_and_quoted", " " + std::string(300, 'a'), "\" " + std::string(254, 'a') + "\"",
     " " + std::string(254, 'a')},
};

class StoredNameTest : public RecordTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StoredNameTest, IsWrittenSoThatTheNextStartReadsItWithTheScore) {
  const NameCase& c = GetParam();
  finish_game(c.typed, 3);
  EXPECT_EQ(read_file("data.nxr"), c.line + "\r\n 3 \r\n");
  EXPECT_EQ(game_.record_holder, c.reads_as);
  const GameState next = next_start();
  EXPECT_EQ(next.record_holder, c.reads_as);
  EXPECT_EQ(next.record_score, 3);
}

INSTANTIATE_TEST_SUITE_P(Names, StoredNameTest, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte in every place of a name: the stored form, written and read by
// the channels, gives the name back (less the bytes 0 and 26, and with
// apostrophes only where quotes could not stay) and the score after it.
TEST_F(RecordTest, EveryByteAnywhereInANameReadsBack) {
  std::vector<Text> names;
  for (int b = 0; b < 256; ++b) {
    const Text byte(1, static_cast<char>(b));
    for (const Text& name : {byte, "A" + byte + "B", byte + "x,", " y" + byte, "z" + byte + " "}) {
      names.push_back(name);
    }
  }
  channels_.open_channel("names.txt", 2, ChannelMode::writing);
  for (std::size_t i = 0; i < names.size(); ++i) {
    channels_.select_write_channel(2);
    printer_.print_text(stored_name_form(names[i]).line, LineEnd::printed);
    channels_.select_write_channel(2);
    printer_.print_number(static_cast<Number>(i), LineEnd::printed);
  }
  channels_.close_channels({2});
  channels_.open_channel("names.txt", 1, ChannelMode::reading);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Text& name = names[i];
    channels_.select_read_channel(1);
    const Text read = channels_.read_text_field();
    channels_.select_read_channel(1);
    ASSERT_EQ(channels_.read_number_field(), static_cast<Number>(i)) << "after name " << i;
    EXPECT_EQ(read, stored_name_form(name).reads_as) << "name " << i;
    if (name.find_first_of("\0\x1a\""s) == Text::npos) {
      EXPECT_EQ(read, name) << "name " << i;
    }
  }
}

// Each round starts from a new file, so that the last round's mode does not
// stop the next one's fixture. A file its player may not write is not
// replaced (root may write any).
TEST_F(RecordTest, TheReplacedFileKeepsItsPermissionBitsAndOwner) {
  for (const mode_t mode : {0640, 0600, 0444, 0604}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    fs::remove("data.nxr");
    write_file("data.nxr", "Bob\r\n 5 \r\n");
    ASSERT_EQ(::chmod("data.nxr", mode), 0);
    const bool privileged = ::chown("data.nxr", 1234, 4321) == 0;
    const bool writable = ::access("data.nxr", W_OK) == 0;
    const int error = error_of([&] { finish_game("Ann", 6, 5); });
    struct stat status {};
    ASSERT_EQ(::stat("data.nxr", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
    if (privileged) {
      EXPECT_EQ(status.st_uid, 1234u);
      EXPECT_EQ(status.st_gid, 4321u);
    }
    if (writable) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 6 \r\n");
    } else {
      EXPECT_EQ(error, path_file_access_error);
      EXPECT_EQ(read_file("data.nxr"), "Bob\r\n 5 \r\n");
    }
    EXPECT_EQ(listing(), "data.nxr ");
  }
}

TEST_F(RecordTest, ANewRecordFileGetsTheUsualPermissions) {
  const mode_t previous = ::umask(022);
  finish_game("Ann", 1);
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat("data.nxr", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

struct LinkCase {
  const char* name;
  std::string link;    // what data.nxr points to
  std::string target;  // the file that holds the record
};
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

const LinkCase link_cases[] = {
    {"relative", "store/real.nxr", "store/real.nxr"},
    {"through_another_link", "hop", "store/real.nxr"},
    {"dangling", "store/new.nxr", "store/new.nxr"},
};

class RecordLinkTest : public RecordTest, public ::testing::WithParamInterface<LinkCase> {};

// The link stays and keeps pointing where it pointed; its target is replaced.
TEST_P(RecordLinkTest, TheLinkStaysAndItsTargetIsReplaced) {
  const LinkCase& c = GetParam();
  fs::create_directory("store");
  write_file("store/real.nxr", "Bob\r\n 5 \r\n");
  fs::create_symlink("store/real.nxr", "hop");
  fs::create_symlink(c.link, "data.nxr");
  finish_game("Ann", 6, 5);
  EXPECT_TRUE(fs::is_symlink("data.nxr"));
  EXPECT_EQ(fs::read_symlink("data.nxr"), c.link);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
  EXPECT_EQ(read_file(c.target), "Ann\r\n 6 \r\n");
  const std::size_t expected_files = c.target == "store/real.nxr" ? 1 : 2;
  EXPECT_EQ(std::distance(fs::directory_iterator("store"), fs::directory_iterator{}),
            static_cast<std::ptrdiff_t>(expected_files));
  EXPECT_EQ(next_start().record_holder, "Ann");
}

INSTANTIATE_TEST_SUITE_P(Links, RecordLinkTest, ::testing::ValuesIn(link_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative link target is taken from the link's own folder: the chain ends
// at store/real.nxr, and the play folder gets nothing new.
TEST_F(RecordTest, AChainOfLinksIntoAnotherFolderReplacesItsEnd) {
  fs::create_directory("store");
  write_file("store/real.nxr", "Bob\r\n 5 \r\n");
  fs::create_symlink("real.nxr", "store/hop");
  fs::create_symlink("store/hop", "data.nxr");
  game_.record_holder = "Bob";
  finish_game("Ann", 6, 5);
  EXPECT_EQ(read_file("store/real.nxr"), "Ann\r\n 6 \r\n");
  EXPECT_EQ(fs::read_symlink("data.nxr"), "store/hop");
  EXPECT_EQ(fs::read_symlink("store/hop"), "real.nxr");
  EXPECT_EQ(listing(), "data.nxr store ");
  EXPECT_EQ(std::distance(fs::directory_iterator("store"), fs::directory_iterator{}), 2);
  EXPECT_EQ(next_start().record_holder, "Ann");
}

// A link named data.nxr that someone else made: followed at start only to a
// file of its maker's, and never written through; the folder's owner gets no
// trust of its own. Refused, the link leaves the file it leads to alone.
// Root plays here, so that the test can give the link to another user.
struct TrustCase {
  const char* name;
  uid_t link_owner;
  uid_t folder_owner;
  uid_t file_owner;
  int loaded;  // the error at start
  int saved;   // the error of the save
};
void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

constexpr uid_t co_player = 4801;
constexpr uid_t other_player = 4802;

const TrustCase trust_cases[] = {
    {"planted_by_a_co_player", co_player, 0, 0, path_file_access_error, path_file_access_error},
    {"made_by_the_folders_owner", co_player, co_player, 0, path_file_access_error,
     path_file_access_error},
    {"leading_to_a_third_players_file", co_player, co_player, other_player, path_file_access_error,
     path_file_access_error},
    {"leading_to_its_makers_file", co_player, 0, co_player, 0, path_file_access_error},
    {"made_by_the_player", 0, co_player, co_player, 0, 0},
};

class LinkTrustTest : public RecordTest, public ::testing::WithParamInterface<TrustCase> {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  }
};

TEST_P(LinkTrustTest, ALinkIsFollowedOnlyWhereItsMakerIsTrusted) {
  const TrustCase& c = GetParam();
  write_file("private", "Secret\r\n 5 \r\n");
  ASSERT_EQ(::chown("private", c.file_owner, c.file_owner), 0);
  fs::create_symlink("private", "data.nxr");
  ASSERT_EQ(::lchown("data.nxr", c.link_owner, c.link_owner), 0);
  ASSERT_EQ(::chown(directory_.c_str(), c.folder_owner, c.folder_owner), 0);
  EXPECT_EQ(error_of([&] { load_record(game_, channels_, place_); }), c.loaded);
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), c.saved);
  EXPECT_TRUE(fs::is_symlink("data.nxr"));
  EXPECT_EQ(read_file("private"), c.saved == 0 ? "Ann\r\n 6 \r\n" : "Secret\r\n 5 \r\n");
  EXPECT_EQ(listing(), "data.nxr private ");
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTrustTest, ::testing::ValuesIn(trust_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every link of a chain is judged: the player's own link into a link that a
// co-player planted is refused all the same.
TEST_F(RecordTest, APlantedLinkFurtherDownAChainIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  write_file("private", "Secret\r\n 5 \r\n");
  fs::create_symlink("private", "hop");
  ASSERT_EQ(::lchown("hop", co_player, co_player), 0);
  fs::create_symlink("hop", "data.nxr");
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), path_file_access_error);
  EXPECT_EQ(read_file("private"), "Secret\r\n 5 \r\n");
}

// A save that cannot read the record again under its lock (here: no
// descriptor left for it, or for what comes before) reports that, and a
// better record written since is never replaced by a lower score.
TEST_F(RecordTest, AFailedReadingAgainUnderTheLockEndsTheSave) {
  for (rlim_t spare = 0; spare <= 6; ++spare) {
    SCOPED_TRACE("descriptors beyond the standard ones: " + std::to_string(spare));
    write_file("data.nxr", "Cy\r\n 9 \r\n");
    const int error = error_in_child(
        [&] {
          // The same save once with descriptors to spare, which keeps the
          // better record: a sanitizer's runtime looks at each kind of
          // object the first time it meets it, and needs descriptors of its
          // own for that.
          finish_game("Ann", 6, 5);
          ::close_range(3, ~0U, 0);
          // Its folder's descriptor went with the others: found again.
          place_ = FilePlace();
          const rlimit limit{3 + spare, 3 + spare};
          return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        },
        [&] { finish_game("Ann", 6, 5); });
    EXPECT_NE(error, -1);
    if (spare == 0) {
      EXPECT_EQ(error, too_many_files);
    }
    EXPECT_EQ(read_file("data.nxr"), "Cy\r\n 9 \r\n");
    EXPECT_EQ(listing(), "data.nxr ");
  }
}

// The bytes this process may map now, from the host's own account.
std::size_t mapped_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A holder line of 10 MB is read at start and again under the lock in a few
// megabytes of memory; the first 255 bytes of it are the holder.
TEST_F(RecordTest, AnEnormousHolderLineIsReadInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps more than any limit of address space allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer maps more than any limit of address space allows";
#endif
#endif
  const std::string holder(10'000'000, 'N');
  write_file("data.nxr", holder + "\r\n 3 \r\n");
  load_record(game_, channels_, place_);
  EXPECT_EQ(game_.record_holder, holder.substr(0, 255));
  EXPECT_EQ(game_.record_score, 3);
  const int error = error_in_child(
      [] {
        const rlim_t room = mapped_bytes() + 8'000'000;
        const rlimit limit{room, room};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
      },
      [&] {
        GameState game;
        ChannelTable channels(printer_);
        FilePlace place;
        load_record(game, channels, place);
        game.player_name = "Ann";
        game.score = 6;
        update_record(game, channels, printer_, pause_, place);
      });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 6 \r\n");
}

// Where the folder takes no new file or refuses the rename, a record that
// may be written is rewritten in place: the same file, its new content whole.
class InPlaceTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    write_file("data.nxr", "Bob\r\n 5 \r\n");
    struct stat status {};
    ASSERT_EQ(::stat("data.nxr", &status), 0);
    inode_ = status.st_ino;
  }
  void expect_rewritten_in_place() {
    EXPECT_EQ(read_file("data.nxr"), "Ann\r\n 6 \r\n");
    struct stat status {};
    ASSERT_EQ(::stat("data.nxr", &status), 0);
    EXPECT_EQ(status.st_ino, inode_);
    EXPECT_EQ(listing(), "data.nxr ");
  }
  ino_t inode_ = 0;
};

TEST_F(InPlaceTest, AFolderThatTakesNoNewFile) {
  if (!testing::make_immutable(directory_.string())) GTEST_SKIP() << "chattr +i is not supported";
  const int error = error_of([&] { finish_game("Ann", 6, 5); });
  testing::make_mutable(directory_.string());
  EXPECT_EQ(error, 0);
  expect_rewritten_in_place();
}

// A record mounted on its own, as a container's volume: the rename over a
// mount point is refused.
TEST_F(InPlaceTest, ARecordMountedOnItsOwn) {
  const std::string record = (directory_ / "data.nxr").string();
  const int error = error_in_child(
      [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(record.c_str(), record.c_str(), nullptr, MS_BIND, nullptr) == 0;
      },
      [&] { finish_game("Ann", 6, 5); });
  if (error == -1) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(error, 0);
  expect_rewritten_in_place();
}

// A rewrite in place that cannot write all of its new bytes (here a limit on
// the file's size between the old record's length and the new one's) leaves
// the old record whole, and says so; by either way in.
TEST_F(InPlaceTest, ALongerRecordThatDoesNotFitLeavesTheOldOne) {
  const std::string record = (directory_ / "data.nxr").string();
  const bool immutable_folder = testing::make_immutable(directory_.string());
  const int error = error_in_child(
      [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{12, 12};
        if (!immutable_folder &&
            !(::unshare(CLONE_NEWNS) == 0 &&
              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::mount(record.c_str(), record.c_str(), nullptr, MS_BIND, nullptr) == 0)) {
          return false;
        }
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] { finish_game("Annabelle", 6, 5); });
  testing::make_mutable(directory_.string());
  if (error == -1) GTEST_SKIP() << "neither chattr +i nor a private mount namespace here";
  EXPECT_EQ(error, disk_full);
  EXPECT_EQ(read_file("data.nxr"), "Bob\r\n 5 \r\n");
  EXPECT_EQ(listing(), "data.nxr ");
}

// A record with a second name, such as a hard link planted in a shared
// folder to someone's other file, is never written in place: that file
// would change with it.
TEST_F(InPlaceTest, ARecordWithAnotherNameIsNotWrittenInPlace) {
  fs::create_directory("elsewhere");
  ASSERT_EQ(::link("data.nxr", "elsewhere/notes"), 0);
  if (!testing::make_immutable(directory_.string())) GTEST_SKIP() << "chattr +i is not supported";
  const int error = error_of([&] { finish_game("Ann", 6, 5); });
  testing::make_mutable(directory_.string());
  EXPECT_EQ(error, path_file_access_error);
  EXPECT_EQ(read_file("elsewhere/notes"), "Bob\r\n 5 \r\n");
}

// A refused or failed replacement: the error, the old record whole, no new
// file left behind, and the record in memory unchanged.
class RefusedUpdateTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    write_file("data.nxr", "Bob\r\n 5 \r\n");
    game_.record_holder = "Bob";
  }
  void expect_untouched() {
    EXPECT_EQ(read_file("data.nxr"), "Bob\r\n 5 \r\n");
    EXPECT_EQ(listing(), "data.nxr ");
  }
};

TEST_F(RefusedUpdateTest, ADirectoryNamedLikeTheRecordIsNotReplaced) {
  fs::remove("data.nxr");
  fs::create_directory("data.nxr");
  write_file("data.nxr/inside", "kept");
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), path_file_access_error);
  EXPECT_EQ(read_file("data.nxr/inside"), "kept");
  EXPECT_EQ(listing(), "data.nxr ");
  EXPECT_EQ(game_.record_score, 5);
}

TEST_F(RefusedUpdateTest, APipeNamedLikeTheRecordIsNotReplaced) {
  fs::remove("data.nxr");
  ASSERT_EQ(::mkfifo("data.nxr", 0600), 0);
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), path_file_access_error);
  EXPECT_TRUE(fs::is_fifo("data.nxr"));
  EXPECT_EQ(listing(), "data.nxr ");
}

TEST_F(RefusedUpdateTest, AnImmutableRecordIsNotReplaced) {
  if (!testing::make_immutable("data.nxr")) GTEST_SKIP() << "chattr +i is not supported here";
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), path_file_access_error);
  testing::make_mutable("data.nxr");
  expect_untouched();
  EXPECT_EQ(game_.record_score, 5);
  EXPECT_EQ(game_.record_holder, "Bob");
}

TEST_F(RefusedUpdateTest, AReadOnlyFileSystemIsAWriteProtectedMedium) {
  const std::string here = directory_.string();
  const int error = error_in_child(
      [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, here.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
                   0 &&
               // Into the new mount: the old current directory lies under it.
               ::chdir(here.c_str()) == 0;
      },
      [&] { finish_game("Ann", 6, 5); });
  if (error == -1) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(error, permission_denied);
  expect_untouched();
}

// The new record may grow to only a few bytes, as on a full disk.
TEST_F(RefusedUpdateTest, AFullDiskLeavesTheOldRecordWhole) {
  const int error = error_in_child(
      [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] { finish_game("Ann", 6, 5); });
  EXPECT_EQ(error, disk_full);
  expect_untouched();
}

TEST_F(RefusedUpdateTest, TheRecordFileOpenForWritingOnAnotherChannelIsRefused) {
  channels_.open_channel("./data.nxr", 9, ChannelMode::appending);
  EXPECT_EQ(error_of([&] { finish_game("Ann", 6, 5); }), file_already_open);
  channels_.close_channels({9});
  expect_untouched();
}

}  // namespace
}  // namespace ninthwise
