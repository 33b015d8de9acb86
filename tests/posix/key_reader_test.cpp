// The key reader's timing, with the time given: an unfinished sequence waits
// the decoder's wait from its last byte, and no longer.
#include "posix/key_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>
#include <vector>

#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using std::chrono::milliseconds;
using testing::signal_is_default;
using testing::Watchdog;

constexpr WaitClock::time_point start{std::chrono::seconds(1000)};
constexpr milliseconds wait = KeyDecoder::sequence_wait;

std::vector<BiosKey> taken(KeyReader& reader) {
  std::vector<BiosKey> keys;
  while (reader.has_key()) keys.push_back(reader.take());
  return keys;
}

struct Feed {
  milliseconds at;  // after start
  std::string_view bytes;
};

struct TimingCase {
  const char* name;
  std::vector<Feed> feeds;
  milliseconds settled_at;  // after start
  std::vector<BiosKey> keys;
  std::optional<milliseconds> resolves_at;  // after start, once settled
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class KeyReaderTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(KeyReaderTiming, SequencesResolveOnlyAfterTheirQuietTime) {
  const TimingCase& c = GetParam();
  SignalWatch signals;
  KeyReader reader(-1, signals, "UTF-8");
  for (const Feed& feed : c.feeds) reader.feed(feed.bytes, start + feed.at);
  reader.settle(start + c.settled_at);
  EXPECT_EQ(taken(reader), c.keys);
  const auto resolves = reader.resolves_at();
  ASSERT_EQ(resolves.has_value(), c.resolves_at.has_value());
  if (resolves) {
    EXPECT_EQ(*resolves, start + *c.resolves_at);
  }
}

const BiosKey esc{27, 0};
const BiosKey up{0, scan_code::up};

INSTANTIATE_TEST_SUITE_P(
    Feeds, KeyReaderTiming,
    ::testing::Values(
        TimingCase{"lone_escape_just_before_its_wait",
                   {{milliseconds(0), "\x1b"}},
                   wait - milliseconds(1),
                   {},
                   wait},
        TimingCase{
            "lone_escape_at_its_wait", {{milliseconds(0), "\x1b"}}, wait, {esc}, std::nullopt},
        // The wait runs from the last byte, not from the sequence's first.
        TimingCase{"wait_from_the_last_byte",
                   {{milliseconds(0), "\x1b"}, {wait - milliseconds(1), "["}},
                   wait,
                   {},
                   wait - milliseconds(1) + wait},
        TimingCase{"split_sequence_within_the_wait",
                   {{milliseconds(0), "\x1b["}, {wait - milliseconds(1), "A"}},
                   wait * 3,
                   {up},
                   std::nullopt},
        TimingCase{"whole_keys_need_no_wait",
                   {{milliseconds(0), "ab"}},
                   milliseconds(0),
                   {{'a', 0}, {'b', 0}},
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The keys a feed completes are queued behind those not yet taken, and a
// clear drops both them and a sequence half read.
TEST(KeyReaderQueue, KeysInOrderAndClearDropsAll) {
  SignalWatch signals;
  KeyReader reader(-1, signals, "UTF-8");
  reader.feed("a", start);
  reader.feed("b\x1b", start);
  EXPECT_EQ(reader.front(), (BiosKey{'a', 0}));
  reader.settle(start + wait);
  EXPECT_EQ(taken(reader), (std::vector<BiosKey>{{'a', 0}, {'b', 0}, esc}));
  reader.feed("c\x1b[", start);
  reader.clear();
  EXPECT_FALSE(reader.has_key());
  EXPECT_EQ(reader.resolves_at(), std::nullopt);
  reader.feed("B", start);
  EXPECT_EQ(taken(reader), (std::vector<BiosKey>{{'B', 0}}));
}

// A resize that came with a key is reported by the read before the key is
// read, so that the caller acts on it first.
TEST(KeyReaderSignals, ASignalThatCameWithAKeyComesFirst) {
  if (!signal_is_default(SIGWINCH)) GTEST_SKIP() << "SIGWINCH is not at its default here";
  SignalWatch signals;
  int keyboard[2];
  ASSERT_EQ(pipe(keyboard), 0);
  {
    KeyReader reader(keyboard[0], signals, "UTF-8");
    Watchdog watchdog;
    ASSERT_EQ(write(keyboard[1], "k", 1), 1);
    raise(SIGWINCH);
    EXPECT_EQ(reader.read(std::nullopt), WaitEnd::signal);
    EXPECT_FALSE(reader.has_key());
    EXPECT_TRUE(signals.take_resize());
    EXPECT_EQ(reader.read(std::nullopt), WaitEnd::ready);
    EXPECT_EQ(taken(reader), (std::vector<BiosKey>{{'k', 0}}));
  }
  close(keyboard[0]);
  close(keyboard[1]);
}

}  // namespace
}  // namespace ninthwise
