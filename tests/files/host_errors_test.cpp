// The same host failure gives different errors at different steps.
#include "files/host_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "errors/run_time_error.hpp"

namespace ninthwise {
namespace {

// One row of the table: a failed step, the errno value the host gave for it, and the error that
// this pair must turn into. Neither of the first two settles the result alone, since one errno
// value stands in several rows with different numbers.
struct MappingCase {
  FileStep step;
  int host_error;
  ErrorNumber number;
};

// ENOSPC shows why the step matters: creating or renaming gives too_many_files, while writing or
// syncing gives disk_full. EMFILE likewise gives three different errors for the three open modes.
const MappingCase mapping_cases[] = {
    {FileStep::open_for_reading, ENOENT, file_not_found},
    {FileStep::create_for_writing, ENOENT, path_not_found},
    {FileStep::open_for_reading, ENOTDIR, path_not_found},
    {FileStep::open_for_reading, EACCES, path_file_access_error},
    {FileStep::open_for_writing, EISDIR, path_file_access_error},
    {FileStep::open_for_appending, EPERM, path_file_access_error},
    {FileStep::open_for_writing, EROFS, permission_denied},
    {FileStep::open_for_reading, EAGAIN, permission_denied},
    {FileStep::open_for_writing, ETXTBSY, permission_denied},
    // Any other failure, such as the limit on open files, by mode.
    {FileStep::open_for_reading, EMFILE, file_not_found},
    {FileStep::open_for_writing, EMFILE, too_many_files},
    {FileStep::open_for_appending, EMFILE, path_file_access_error},
    {FileStep::create_for_writing, ENOSPC, too_many_files},
    {FileStep::create_for_appending, EDQUOT, too_many_files},
    {FileStep::create_for_writing, EACCES, path_file_access_error},
    {FileStep::write, ENOSPC, disk_full},
    {FileStep::write, EFBIG, disk_full},
    {FileStep::close, EDQUOT, disk_full},
    {FileStep::sync, ENOSPC, disk_full},
    {FileStep::write, EIO, device_fault},
    {FileStep::read, EIO, device_io_error},
    {FileStep::open_for_reading, EIO, device_io_error},
    {FileStep::write, EBADF, path_file_access_error},
    {FileStep::write, EROFS, permission_denied},
    {FileStep::read, ENOMEDIUM, disk_not_ready},
    {FileStep::read, EMEDIUMTYPE, disk_media_error},
    {FileStep::seek, EINVAL, bad_record_number},
    {FileStep::rename, EPERM, path_file_access_error},
    {FileStep::rename, ENOSPC, too_many_files},
    {FileStep::open_for_reading, ENAMETOOLONG, bad_file_name},
    {FileStep::open_for_reading, ENOMEM, out_of_memory},
};

class HostErrorTest : public ::testing::TestWithParam<MappingCase> {};

// Every row runs as a test of its own, so a wrong mapping does not hide the rows after it.
TEST_P(HostErrorTest, GivesTheErrorOfItsStep) {
  const MappingCase& c = GetParam();
  EXPECT_EQ(error_for(c.step, c.host_error), c.number);
}

// No name generator is passed, so the tests are named by their index in the table. A row put in
// the middle renumbers the ones after it, which matters to anyone running a single case by name.
INSTANTIATE_TEST_SUITE_P(Mapping, HostErrorTest, ::testing::ValuesIn(mapping_cases));

}  // namespace
}  // namespace ninthwise
