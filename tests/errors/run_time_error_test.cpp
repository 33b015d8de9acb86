// The location of a raised error: the call of the failing service, the same
// wherever the program was built.
#include "errors/run_time_error.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ninthwise {
namespace {

struct Location {
  std::uint16_t segment;
  std::uint16_t offset;
  friend bool operator==(const Location&, const Location&) = default;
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

}  // namespace
}  // namespace ninthwise
