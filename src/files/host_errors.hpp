// Which run-time error a failure of the host's file system gives: the host
// reports an errno, the player sees the error number of the step that failed.
#pragma once

#include <cstdint>

#include "errors/run_time_error.hpp"

namespace ninthwise {

// The steps at which the host can refuse; the same errno means different
// things at different steps (ENOSPC is a full directory when creating, a full
// disk when writing).
enum class FileStep : std::uint8_t {
  open_for_reading,
  open_for_writing,
  open_for_appending,
  create_for_writing,
  create_for_appending,
  examine,  // stat, lstat, readlink of a name
  read,
  write,
  close,
  seek,
  sync,
  rename,
};

ErrorNumber error_for(FileStep step, int host_error);

[[noreturn]] void raise_host_error(FileStep step, int host_error, CallSite site = {});

}  // namespace ninthwise
