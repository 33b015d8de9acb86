// The terminal's output: gathered, then written through the one wait.
#include "posix/terminal_output.hpp"

#include <cerrno>
#include <csignal>

#include "errors/run_time_error.hpp"

namespace ninthwise {

namespace {

// Gathered output goes out once it reaches this many bytes, so a long
// redirected game costs a write per block rather than per print.
constexpr std::size_t output_block = 8192;

}  // namespace

// How a write to each stream begins is settled once here and reused by every flush.
TerminalOutput::TerminalOutput(int display_fd, bool display_nonblocking, int output_fd,
                               const SignalWatch& signals)
    : signals_(signals),
      display_fd_(display_fd),
      output_fd_(output_fd),
      display_start_(display_nonblocking ? WriteStart::write_first : WriteStart::wait_first),
      stdout_start_(can_stall(output_fd) ? WriteStart::wait_first : WriteStart::write_first) {}

void TerminalOutput::to_display(std::string_view bytes) {
  if (displayed()) display_out_ += bytes;
}

// Takes bytes even after standard output has failed; flush then discards them.
void TerminalOutput::to_output(char byte) { stdout_out_ += byte; }

void TerminalOutput::flush(Handover what, OnFailure on_failure) {
  // Holds a stream back only at a present with nothing due: 8191 gathered bytes stay, 8192 go out.
  const auto waits = [&](const std::string& gathered) {
    return what == Handover::what_is_due && !due_ && gathered.size() < output_block;
  };
  int display_error = 0;
  int stdout_error = 0;
  if (!display_out_.empty() && !waits(display_out_)) {
    if (displayed()) {
      display_error = write_all_through_wait(display_fd_, display_out_, signals_, display_start_);
      // EINTR means a signal cut the write short, not that the display failed, so the display
      // stays in use.
      display_gone_ = display_error != 0 && display_error != EINTR;
    }
    display_out_.clear();
  }
  if (!stdout_out_.empty() && !waits(stdout_out_)) {
    if (!stdout_gone_) {
      stdout_error = write_all_through_wait(output_fd_, stdout_out_, signals_, stdout_start_);
      stdout_gone_ = stdout_error != 0 && stdout_error != EINTR;
    }
    // Cleared whether or not the write succeeded, so a failed stream's bytes are neither retried
    // nor left to pile up.
    stdout_out_.clear();
  }
  if (display_out_.empty() && stdout_out_.empty()) due_ = false;
  if (on_failure == OnFailure::go_on) return;
  if (display_error == EINTR || stdout_error == EINTR) {
    // A second cut write returns quietly, so flushes made while the program is ending don't throw
    // again.
    if (cut_write_thrown_) return;
    cut_write_thrown_ = true;
    throw HostSignal{signals_.ending_signal()};
  }
  // Only one failure can be thrown, so a lost display takes precedence over an error on standard
  // output.
  if (display_error != 0) throw HostSignal{SIGHUP};
  switch (stdout_error) {
    case 0:
      return;
    case EPIPE:
      throw HostSignal{SIGPIPE};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      // No break follows, so this relies on raise_error not returning.
      raise_error(disk_full);
    default:
      raise_error(device_io_error);
  }
}

}  // namespace ninthwise
