// Completed names and the names that are refused.
#include "files/file_name.hpp"

#include <gtest/gtest.h>

#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

// A name as given and the directory it is completed from, with the two results expected: the full
// name in DOS form and the path for the host.
struct CompletedCase {
  const char* name;
  std::string given;
  // Passed in as a plain string, so the cases do not depend on where the test runs, and the test
  // creates none of these directories.
  std::string directory;
  // Starts with C:\, is in upper case and has its dot parts resolved.
  std::string full_name;
  // Stays close to what was given: the drive is dropped and backslashes become slashes, but case
  // and dot parts are kept. Upper case here would miss the file on a host that tells case apart.
  std::string host_path;
};

void PrintTo(const CompletedCase& c, std::ostream* out) { *out << c.name; }

// For "/games/./x/../data.nxr" the full name drops the single dot and lets the two dots cancel x,
// giving C:\GAMES\DATA.NXR, while the host path is unchanged. The longest names accepted are 127
// bytes with the leading backslash and 126 bytes without one; the refused cases below go one byte
// further. The 300-byte directory shows that the current directory does not count towards that
// length.
const CompletedCase completed_cases[] = {
    {"bare_name", "data.nxr", "/home/ann", "C:\\HOME\\ANN\\DATA.NXR", "data.nxr"},
    {"current_drive", "c:data.nxr", "/home/ann", "C:\\HOME\\ANN\\DATA.NXR", "data.nxr"},
    {"root_with_backslashes", "C:\\games\\data.nxr", "/home/ann", "C:\\GAMES\\DATA.NXR",
     "/games/data.nxr"},
    {"dot_parts", "/games/./x/../data.nxr", "/home", "C:\\GAMES\\DATA.NXR",
     "/games/./x/../data.nxr"},
    {"parent_of_current", "..\\data.nxr", "/home/ann", "C:\\HOME\\DATA.NXR", "../data.nxr"},
    {"mixed_case", "sub/Data.Nxr", "/", "C:\\SUB\\DATA.NXR", "sub/Data.Nxr"},
    {"drive_alone_is_the_directory", "c:", "/home", "C:\\HOME", "."},
    // The host's directories may hold what a name may not.
    {"odd_current_directory", "data.nxr", "/tmp/a+b.c.d", "C:\\TMP\\A+B.C.D\\DATA.NXR", "data.nxr"},
    {"deep_current_directory", "data.nxr", "/" + std::string(300, 'd'),
     "C:\\" + std::string(300, 'D') + "\\DATA.NXR", "data.nxr"},
    {"longest_absolute", "\\" + std::string(126, 'a'), "/", "C:\\" + std::string(126, 'A'),
     "/" + std::string(126, 'a')},
    {"longest_relative", std::string(126, 'a'), "/x", "C:\\X\\" + std::string(126, 'A'),
     std::string(126, 'a')},
    {"high_bytes_are_letters", "\xe9t\xe9", "/", "C:\\\xe9T\xe9", "\xe9t\xe9"},
};

class CompletedNameTest : public ::testing::TestWithParam<CompletedCase> {};

TEST_P(CompletedNameTest, CompletesAndKeepsTheHostPath) {
  const CompletedCase& c = GetParam();
  // Both results come from one call, so a case checks that they belong to the same name.
  const CompletedName completed = complete_file_name(c.given, c.directory);
  EXPECT_EQ(completed.full_name, c.full_name);
  EXPECT_EQ(completed.host_path, c.host_path);
}

// The suffix is the case's name, which has to be unique within this table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, CompletedNameTest, ::testing::ValuesIn(completed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Has no expected names, because a refused name gives an error number and no result.
struct RefusedCase {
  const char* name;
  std::string given;
  std::string directory;
  int error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// An empty name and another drive have errors of their own; the remaining cases give
// bad_file_name. From "/a", the first ".." of "../../x" reaches the root and the second would go
// above it, so the name is refused and not cut off at the root. The control byte's literal is
// split because b is a hex digit and would join the escape.
const RefusedCase refused_cases[] = {
    {"empty", "", "/", bad_file_name_or_number},
    {"star", "*.nxr", "/", bad_file_name},
    {"question_mark", "a?b", "/", bad_file_name},
    {"double_quote", "a\"b", "/", bad_file_name},
    {"plus", "a+b", "/", bad_file_name},
    {"comma", "a,b", "/", bad_file_name},
    {"colon_inside", "ab:c", "/", bad_file_name},
    {"semicolon", "ab;", "/", bad_file_name},
    {"less", "a<b", "/", bad_file_name},
    {"equals", "a=b", "/", bad_file_name},
    {"greater", "a>b", "/", bad_file_name},
    {"brackets", "a[b]", "/", bad_file_name},
    {"bar", "a|b", "/", bad_file_name},
    {"control_byte",
     "a\x1f"
     "b",
     "/", bad_file_name},
    {"two_dots_in_a_part", "a.b.c", "/", bad_file_name},
    {"three_dots", "...", "/", bad_file_name},
    {"above_the_root", "\\..\\x", "/home", bad_file_name},
    {"above_the_root_from_current", "../../x", "/a", bad_file_name},
    {"drive_not_a_letter", "1:x", "/", bad_file_name},
    {"other_drive", "d:x", "/", device_unavailable},
    {"absolute_too_long", "\\" + std::string(127, 'a'), "/", bad_file_name},
    {"relative_too_long", std::string(127, 'a'), "/", bad_file_name},
};

class RefusedNameTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedNameTest, RaisesItsError) {
  const RefusedCase& c = GetParam();
  try {
    complete_file_name(c.given, c.directory);
    // FAIL returns from the test and throws nothing, so the handler below cannot take it for the
    // expected error.
    FAIL() << "accepted";
  } catch (const RunTimeError& error) {
    // The number is compared as well as the type, since a name refused for the wrong reason would
    // still raise a RunTimeError.
    EXPECT_EQ(error.number, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ninthwise
