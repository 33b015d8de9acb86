// The names of the extended keys' scan codes.
#include "console/bios_key.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ninthwise {
namespace {

// The one place where the tests write scan codes as numbers: each name
// against the code a PC keyboard reports for that key. Every other test
// names its keys, so a name given a wrong code fails here, once, and not
// in a test that uses the same name on both sides.
TEST(ScanCodeNames, AreTheCodesThePcKeyboardReports) {
  struct Named {
    const char* name;
    std::uint8_t scan;
    int code;
  };
  const Named names[] = {
      {"alt_esc", scan_code::alt_esc, 1},
      {"ctrl_2", scan_code::ctrl_2, 3},
      {"alt_backspace", scan_code::alt_backspace, 14},
      {"shift_tab", scan_code::shift_tab, 15},
      {"alt_q", scan_code::alt_q, 16},
      {"alt_p", scan_code::alt_p, 25},
      {"alt_enter", scan_code::alt_enter, 28},
      {"alt_a", scan_code::alt_a, 30},
      {"alt_l", scan_code::alt_l, 38},
      {"alt_z", scan_code::alt_z, 44},
      {"alt_m", scan_code::alt_m, 50},
      {"f1", scan_code::f1, 59},
      {"f10", scan_code::f10, 68},
      {"home", scan_code::home, 71},
      {"up", scan_code::up, 72},
      {"page_up", scan_code::page_up, 73},
      {"left", scan_code::left, 75},
      {"centre", scan_code::centre, 76},
      {"right", scan_code::right, 77},
      {"end", scan_code::end, 79},
      {"down", scan_code::down, 80},
      {"page_down", scan_code::page_down, 81},
      {"insert", scan_code::insert, 82},
      {"del", scan_code::del, 83},
      {"shift_f1", scan_code::shift_f1, 84},
      {"ctrl_f1", scan_code::ctrl_f1, 94},
      {"alt_f1", scan_code::alt_f1, 104},
      {"alt_f10", scan_code::alt_f10, 113},
      {"ctrl_prtsc", scan_code::ctrl_prtsc, 114},
      {"ctrl_left", scan_code::ctrl_left, 115},
      {"ctrl_right", scan_code::ctrl_right, 116},
      {"ctrl_end", scan_code::ctrl_end, 117},
      {"ctrl_page_down", scan_code::ctrl_page_down, 118},
      {"ctrl_home", scan_code::ctrl_home, 119},
      {"alt_1", scan_code::alt_1, 120},
      {"alt_equals", scan_code::alt_equals, 131},
      {"ctrl_page_up", scan_code::ctrl_page_up, 132},
      {"f11", scan_code::f11, 133},
      {"f12", scan_code::f12, 134},
      {"shift_f11", scan_code::shift_f11, 135},
      {"shift_f12", scan_code::shift_f12, 136},
      {"ctrl_f11", scan_code::ctrl_f11, 137},
      {"ctrl_f12", scan_code::ctrl_f12, 138},
      {"alt_f11", scan_code::alt_f11, 139},
      {"alt_f12", scan_code::alt_f12, 140},
      {"ctrl_up", scan_code::ctrl_up, 141},
      {"ctrl_centre", scan_code::ctrl_centre, 143},
      {"ctrl_down", scan_code::ctrl_down, 145},
      {"ctrl_insert", scan_code::ctrl_insert, 146},
      {"ctrl_del", scan_code::ctrl_del, 147},
      {"ctrl_tab", scan_code::ctrl_tab, 148},
      {"alt_home", scan_code::alt_home, 151},
      {"alt_up", scan_code::alt_up, 152},
      {"alt_page_up", scan_code::alt_page_up, 153},
      {"alt_left", scan_code::alt_left, 155},
      {"alt_right", scan_code::alt_right, 157},
      {"alt_end", scan_code::alt_end, 159},
      {"alt_down", scan_code::alt_down, 160},
      {"alt_page_down", scan_code::alt_page_down, 161},
      {"alt_insert", scan_code::alt_insert, 162},
      {"alt_del", scan_code::alt_del, 163},
      {"alt_tab", scan_code::alt_tab, 165},
  };
  for (const Named& named : names) EXPECT_EQ(named.scan, named.code) << named.name;
}

}  // namespace
}  // namespace ninthwise
