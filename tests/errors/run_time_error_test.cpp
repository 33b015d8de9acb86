// The location of a raised error: the call of the failing service, the same
// wherever the program was built.
#include "errors/run_time_error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "files/channels.hpp"
#include "numbers/arithmetic.hpp"
#include "support/console_fixture.hpp"

namespace ninthwise {
namespace {

struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
  friend bool operator==(const Location&, const Location&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Location& location) {
    return out << std::hex << location.segment << ':' << location.offset << std::dec;
  }
};

Location location_of(const std::function<void()>& failing) {
  try {
    failing();
  } catch (const RunTimeError& error) {
    return {error.segment, error.offset};
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

// Two services as the program's are written: the outer one's work calls the
// inner one, which finds the fault.
void inner_service(CallSite site = {}) try { raise_error(disk_full); } catch (RunTimeError& error) {
  reraise_at(error, site);
}

void outer_service(CallSite site = {}) try { inner_service(); } catch (RunTimeError& error) {
  reraise_at(error, site);
}

TEST(ErrorLocation, IsTheProgramsCallOfTheOutermostService) {
  const unsigned first_line = __LINE__ + 1;
  const Location first = location_of([] { outer_service(); });
  const Location second = location_of([] { outer_service(); });
  EXPECT_EQ(first.offset, first_line);
  EXPECT_EQ(second.offset, first_line + 1);
  EXPECT_EQ(first.segment, second.segment);
  // The same call, run again.
  const auto call = [] { inner_service(); };
  EXPECT_EQ(location_of(call), location_of(call));
  EXPECT_EQ(location_of(call).segment, first.segment);
}

TEST(ErrorLocation, DependsOnTheFileButNotOnWhereItWasBuilt) {
  const auto raised_in = [](const char* file) {
    return location_of([file] { raise_error(input_past_end, CallSite(file, 74)); });
  };
  const Location here = raised_in("./src/game/record.cpp");
  for (const char* same : {"src/game/record.cpp", "/home/ann/ninthwise/src/game/record.cpp",
                           "/root/build-2/../ninthwise/src/game/record.cpp"}) {
    EXPECT_EQ(raised_in(same), here) << same;
  }
  EXPECT_EQ(here.offset, 74);
  for (const char* other : {"./src/files/record.cpp", "./src/game/records.cpp"}) {
    EXPECT_NE(raised_in(other).segment, here.segment) << other;
  }
  EXPECT_NE(raised_in("record.cpp"), here);
}

// The services as the program has them, over the console's test double with
// both standard streams redirected; the input is empty.
struct Services : testing::ConsoleFixture {
  Services()
      : ConsoleFixture(
            testing::TestConsole::Setup{.input_is_console = false, .output_is_console = false}) {}
  ChannelTable channels{printer};
  FilePlace nowhere;  // located nowhere: a replacement there fails at once
};

enum class Fault { output_fails, in_the_call };

struct ServiceCall {
  const char* service;
  unsigned line;
  std::function<void(Services&)> call;
  Fault fault;
};

// Each call fails inside its service (where the standard output's bytes are
// handed over, at the input's end, at a channel that is not open, at an
// impossible number) and is reported on its own line of this file. Bytes put
// on the output beforehand give a service that writes none of its own
// something to fail on.
TEST(ErrorLocation, OfAServiceIsItsCall) {
  constexpr Fault output = Fault::output_fails;
  constexpr Fault call = Fault::in_the_call;
  constexpr ChannelMode reading = ChannelMode::reading;
  const ServiceCall calls[] = {
      {"print_text", __LINE__, [](auto& s) { s.printer.print_text("x", LineEnd::printed); },
       output},
      {"print_number", __LINE__, [](auto& s) { s.printer.print_number(5, LineEnd::omitted); },
       output},
      {"clear_screen", __LINE__, [](auto& s) { s.screen.put_text("x"), s.screen.clear_screen(); },
       output},
      {"sound_bell", __LINE__, [](auto& s) { s.screen.put_text("x"), s.screen.sound_bell(); },
       output},
      {"input_text", __LINE__, [](auto& s) { s.input.input_text(); }, call},
      {"input_number", __LINE__, [](auto& s) { s.input.input_number(); }, call},
      {"open_channel", __LINE__, [](auto& s) { s.channels.open_channel("", 1, reading); }, call},
      {"select_read_channel", __LINE__, [](auto& s) { s.channels.select_read_channel(7); }, call},
      {"read_text_field", __LINE__, [](auto& s) { s.channels.read_text_field(); }, call},
      {"read_number_field", __LINE__, [](auto& s) { s.channels.read_number_field(); }, call},
      {"select_write_channel", __LINE__, [](auto& s) { s.channels.select_write_channel(7); }, call},
      {"open_replaced", __LINE__, [](auto& s) { s.channels.open_replaced(7, 8); }, call},
      {"commit_replacement", __LINE__, [](auto& s) { s.channels.commit_replacement(7); }, call},
      {"open_replacement", __LINE__, [](auto& s) { s.channels.open_replacement(s.nowhere, 3, {}); },
       call},
      {"locate_file", __LINE__, [](auto& s) { s.channels.locate_file("", reading); }, call},
      {"to_long", __LINE__, [](auto&) { to_long(1e20); }, call},
      {"long_divide", __LINE__, [](auto&) { long_divide(1, 0); }, call},
      {"long_remainder", __LINE__, [](auto&) { long_remainder(1, 0); }, call},
  };
  const Location here = location_of([] { raise_error(disk_full); });
  for (const ServiceCall& service : calls) {
    Services services;
    if (service.fault == output) services.console.fail_output([] { raise_error(disk_full); });
    EXPECT_EQ(location_of([&] { service.call(services); }),
              (Location{here.segment, static_cast<std::uint16_t>(service.line)}))
        << service.service;
  }
}

}  // namespace
}  // namespace ninthwise
