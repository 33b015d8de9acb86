// The host's failures mapped onto the file errors: a table per step, then a
// table of the conditions that mean the same at most steps.
#include "files/host_errors.hpp"

#include <cerrno>
#include <span>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

struct ErrorRow {
  int host_error;
  ErrorNumber number;
};

// Conditions of the disk, of the name and of the machine, unless the step's
// own table says otherwise.
constexpr ErrorRow any_step[] = {
    {EROFS, permission_denied},   // a write-protected medium
    {EAGAIN, permission_denied},  // a lock held by another process
    {EWOULDBLOCK, permission_denied}, {EBUSY, permission_denied},
    {ETXTBSY, permission_denied},  // a program running from that file
    {EIO, device_io_error},           {ENOMEDIUM, disk_not_ready},
    {EMEDIUMTYPE, disk_media_error},  {ENODEV, device_unavailable},
    {ENOMEM, out_of_memory},          {ENOTDIR, path_not_found},
    {ELOOP, path_not_found},          {ENAMETOOLONG, bad_file_name},
};

// Refusals of access that are not a lock.
constexpr ErrorRow open_rows[] = {
    {ENOENT, file_not_found},        {EACCES, path_file_access_error},
    {EPERM, path_file_access_error}, {EISDIR, path_file_access_error},
    {ENXIO, path_file_access_error},
};

constexpr ErrorRow create_rows[] = {
    {ENOENT, path_not_found},         {ENOSPC, too_many_files},
    {EDQUOT, too_many_files},         {EACCES, path_file_access_error},
    {EPERM, path_file_access_error},  {EISDIR, path_file_access_error},
    {EEXIST, path_file_access_error},
};

constexpr ErrorRow examine_rows[] = {
    {ENOENT, path_not_found},
    {EACCES, path_file_access_error},
};

// Writing the data out: an input/output error here is a write fault.
constexpr ErrorRow data_rows[] = {
    {EIO, device_fault},
    {ENOSPC, disk_full},
    {EDQUOT, disk_full},
    {EFBIG, disk_full},
};

constexpr ErrorRow rename_rows[] = {
    {ENOENT, path_not_found},
    {ENOSPC, too_many_files},
    {EDQUOT, too_many_files},
};

struct StepTable {
  std::span<const ErrorRow> rows;
  ErrorNumber otherwise;
};

StepTable table_of(FileStep step) {
  switch (step) {
    case FileStep::open_for_reading:
      return {open_rows, file_not_found};
    case FileStep::open_for_writing:
      return {open_rows, too_many_files};
    case FileStep::open_for_appending:
      return {open_rows, path_file_access_error};
    case FileStep::create_for_writing:
      return {create_rows, too_many_files};
    case FileStep::create_for_appending:
      return {create_rows, path_file_access_error};
    case FileStep::examine:
      return {examine_rows, path_file_access_error};
    case FileStep::read:
      return {{}, path_file_access_error};
    case FileStep::write:
    case FileStep::close:
    case FileStep::sync:
      return {data_rows, path_file_access_error};
    case FileStep::seek:
      return {{}, bad_record_number};
    case FileStep::rename:
      return {rename_rows, path_file_access_error};
  }
  return {{}, path_file_access_error};
}

const ErrorRow* find_row(std::span<const ErrorRow> rows, int host_error) {
  for (const ErrorRow& row : rows) {
    if (row.host_error == host_error) return &row;
  }
  return nullptr;
}

}  // namespace

ErrorNumber error_for(FileStep step, int host_error) {
  const StepTable table = table_of(step);
  if (const ErrorRow* row = find_row(table.rows, host_error)) return row->number;
  if (const ErrorRow* row = find_row(any_step, host_error)) return row->number;
  return table.otherwise;
}

void raise_host_error(FileStep step, int host_error, CallSite site) {
  raise_error(error_for(step, host_error), site);
}

}  // namespace ninthwise
