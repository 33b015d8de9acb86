// The channel table and the statements that use it.
#include "files/channels.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "errors/run_time_error.hpp"
#include "files/field_reader.hpp"
#include "files/file_name.hpp"
#include "files/file_opening.hpp"
#include "files/file_place.hpp"
#include "files/host_errors.hpp"

namespace ninthwise {

namespace {

// Keeps numbered channels in an array indexed by file number and carries out the open, select,
// read, close and commit statements on them. Lookups go through find, which also clears out
// channels whose file has been given up. An open checks the number and names first and fills the
// slot last, so a failure on the way leaves the number free. Selecting a channel stores a plain
// pointer, here for reading or in the printer for writing, and detach clears both before a channel
// leaves the table. Errors raised inside a statement are raised again at its call site.
bool is_file_number(Long number) {
  return number >= lowest_file_number && number <= highest_file_number;
}

std::unique_ptr<FileChannel> make_channel(FileHandle file, ChannelMode mode, Text full_name,
                                          std::size_t buffer_size,
                                          std::optional<Replacement> replacement = std::nullopt) {
  try {
    return std::make_unique<FileChannel>(std::move(file), mode, std::move(full_name), buffer_size,
                                         std::move(replacement));
  } catch (const std::bad_alloc&) {
    // Turns a failed allocation of the channel object into the program's own error, so that the
    // callers' RunTimeError handlers can report it at the call site.
    raise_error(out_of_memory);
  }
}

}  // namespace

// The printer is held by reference and outlives the table, so it must let go of its channel before
// the channels are destroyed. Destroying a channel does not write out its waiting bytes; only
// closing it does.
ChannelTable::~ChannelTable() { cancel_selection(); }

FileChannel* ChannelTable::find(Long number) {
  if (!is_file_number(number)) return nullptr;
  FileChannel* const channel = channels_[static_cast<std::size_t>(number)].get();
  // A channel whose file a failure gave up is closed: its number is free.
  if (channel != nullptr && !channel->is_open()) {
    // The returned owner is dropped at once, which destroys the channel and clears any selection
    // of it.
    detach(number);
    return nullptr;
  }
  return channel;
}

// The number is not checked here, so callers pass one that find has accepted or range-checked. The
// selections are compared while the slot still owns the channel, since after the move its pointer
// is null and would match nothing.
std::unique_ptr<FileChannel> ChannelTable::detach(Long number) {
  std::unique_ptr<FileChannel>& slot = channels_[static_cast<std::size_t>(number)];
  if (printer_.destination() == slot.get()) printer_.select_destination(nullptr);
  if (read_selection_ == slot.get()) read_selection_ = nullptr;
  return std::move(slot);
}

void ChannelTable::check_new_number(Long number) {
  if (!is_file_number(number)) raise_error(bad_file_name_or_number);
  if (find(number) != nullptr) raise_error(file_already_open);
}

// A file is written through one channel only and while no other channel has
// it open: two writers would overwrite each other's data, and a reader would
// meet a file that changes under its buffer.
void ChannelTable::check_not_open_elsewhere(const Text& full_name) {
  for (Long number = lowest_file_number; number <= highest_file_number; ++number) {
    const FileChannel* const channel = find(number);
    if (channel != nullptr && texts_equal(channel->full_name(), full_name)) {
      raise_error(file_already_open);
    }
  }
}

void ChannelTable::open_channel(std::string_view name, Long number, ChannelMode mode,
                                std::optional<Long> record_length, CallSite site) try {
  CompletedName completed = complete_file_name(name);
  check_new_number(number);
  // Reading skips this check, so several channels may read one file at once.
  if (mode != ChannelMode::reading) check_not_open_elsewhere(completed.full_name);
  // A length of 0 would give a buffer with no room for the first byte, and a negative one would
  // become a huge size in the cast below. With 128, the 129th printed byte sends the first 128 on
  // their way to the file.
  if (record_length && *record_length <= 0) raise_error(illegal_function_call);
  const std::size_t buffer_size =
      record_length ? static_cast<std::size_t>(*record_length) : channel_buffer_size;

  FilePlace place = resolve_place(completed.host_path, completed.full_name, open_step_of(mode));
  FileHandle file = open_host_file(place, mode);
  if (mode == ChannelMode::appending) appending_start(file);
  channels_[static_cast<std::size_t>(number)] =
      make_channel(std::move(file), mode, std::move(completed.full_name), buffer_size);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

FilePlace ChannelTable::locate_file(std::string_view name, ChannelMode mode, CallSite site) try {
  CompletedName completed = complete_file_name(name);
  return resolve_place(completed.host_path, std::move(completed.full_name), open_step_of(mode));
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::open_channel(FilePlace& place, Long number, ChannelMode mode,
                                CallSite site) try {
  check_new_number(number);
  if (mode != ChannelMode::reading) check_not_open_elsewhere(place.full_name);
  FileHandle file = open_host_file(place, mode);
  if (mode == ChannelMode::appending) appending_start(file);
  // The full name is copied, not moved, so that the same place can serve later opens.
  channels_[static_cast<std::size_t>(number)] =
      make_channel(std::move(file), mode, place.full_name, channel_buffer_size);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

bool ChannelTable::open_replacement(FilePlace& place, Long number, const Pause& pause,
                                    CallSite site) try {
  check_new_number(number);
  check_not_open_elsewhere(place.full_name);

  // From here until the channel exists, nothing else removes the new file if a step fails. Its
  // name is copied because the replacement is moved into make_channel; an empty name means the
  // file is rewritten in place and there is no new file to remove.
  NewFile created = create_replacement(place, pause);
  // The channel takes the new file's clean-up over once it exists.
  const std::string new_name = created.replacement.new_name;
  try {
    channels_[static_cast<std::size_t>(number)] =
        make_channel(std::move(created.file), ChannelMode::writing, place.full_name,
                     channel_buffer_size, std::move(created.replacement));
  } catch (...) {
    if (!new_name.empty()) ::unlinkat(place.folder.descriptor(), new_name.c_str(), 0);
    throw;
  }
  return channels_[static_cast<std::size_t>(number)]->replaced_descriptor() >= 0;
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::open_replaced(Long replacement, Long number, CallSite site) try {
  const FileChannel* const channel = find(replacement);
  if (channel == nullptr || channel->replaced_descriptor() < 0) {
    raise_error(bad_file_name_or_number);
  }
  check_new_number(number);
  // The reading channel gets a descriptor of its own, so closing it leaves the replacement's
  // descriptor open. Both share one file position, so the seek below is needed to read from the
  // start, wherever earlier use left it.
  FileHandle file(::fcntl(channel->replaced_descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!file.is_open()) raise_host_error(FileStep::open_for_writing, errno);
  if (const int failure = file.seek(0)) raise_host_error(FileStep::seek, failure);
  channels_[static_cast<std::size_t>(number)] = make_channel(
      std::move(file), ChannelMode::reading, channel->full_name(), channel_buffer_size);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

bool ChannelTable::commit_replacement(Long number, const RecordRank& rank, Number new_rank,
                                      CallSite site) try {
  const FileChannel* const channel = find(number);
  if (channel == nullptr || !channel->is_replacement()) raise_error(bad_file_name_or_number);
  // The channel leaves the table before the commit and is destroyed at the end of this statement,
  // so the number is free again whether the commit succeeds, answers false or raises.
  return detach(number)->commit_replacement(rank, new_rank);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::close_channels(std::span<const Long> numbers, CallSite site) try {
  if (numbers.empty()) {
    close_all_channels(site);
    return;
  }
  // A number listed twice is skipped the second time, as its slot is empty by then. A failure ends
  // the loop, and the channels listed after it stay open.
  for (const Long number : numbers) {
    // The channel leaves the table first, so that a failure while it is
    // written out still frees its number.
    if (find(number) != nullptr) detach(number)->close();
  }
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::close_all_channels(CallSite site) try {
  for (Long number = lowest_file_number; number <= highest_file_number; ++number) {
    // Closing a replacement channel abandons it, so its new content reaches the named file only
    // through commit_replacement.
    if (find(number) != nullptr) detach(number)->close();
  }
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::select_read_channel(Long number, CallSite site) try {
  FileChannel* const channel = find(number);
  if (channel == nullptr) raise_error(bad_file_name_or_number);
  if (channel->mode() != ChannelMode::reading) raise_error(input_past_end);
  // The table still owns the channel; if it is closed while selected, detach resets this pointer
  // and the next field read raises bad_file_name_or_number.
  read_selection_ = channel;
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

ByteReader& ChannelTable::selected_reader() {
  if (read_selection_ == nullptr) raise_error(bad_file_name_or_number);
  // The reader belongs to the channel, so its position outlasts the selection: a later statement
  // on the same number goes on after the last field read.
  return read_selection_->reader();
}

Text ChannelTable::read_text_field(CallSite site) try {
  // The namespace is spelled out because the member of the same name would otherwise hide the free
  // function.
  return ninthwise::read_text_field(selected_reader());
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

Number ChannelTable::read_number_field(CallSite site) try {
  return ninthwise::read_number_field(selected_reader());
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

// Leaves the printer's destination alone, unlike cancel_selection.
void ChannelTable::end_channel_read() { read_selection_ = nullptr; }

void ChannelTable::select_write_channel(Long number, CallSite site) try {
  FileChannel* const channel = find(number);
  if (channel == nullptr) raise_error(bad_file_name_or_number);
  if (channel->mode() == ChannelMode::reading) raise_error(bad_file_mode);
  printer_.select_destination(channel);
} catch (RunTimeError& error) {
  reraise_at(error, site);
}

void ChannelTable::cancel_selection() {
  read_selection_ = nullptr;
  printer_.select_destination(nullptr);
}

// Not const, because find may remove a channel that has lost its file.
bool ChannelTable::is_open(Long number) { return find(number) != nullptr; }

}  // namespace ninthwise
