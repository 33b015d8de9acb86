// The channel table: numbered sequential channels onto text files, the one
// selection that the current read or write statement uses, and the channel
// that replaces a file whole.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "console/print.hpp"
#include "errors/run_time_error.hpp"
#include "files/file_channel.hpp"
#include "files/file_place.hpp"
#include "files/file_replacement.hpp"
#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// The file numbers a program may open a channel on.
inline constexpr Long lowest_file_number = 1;
inline constexpr Long highest_file_number = 255;

class ChannelTable {
 public:
  explicit ChannelTable(Printer& printer) : printer_(printer) {}
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // An error raised inside any of the calls below is reported at the call,
  // which each takes as its defaulted CallSite.

  // A record length, when given, replaces the 512 bytes of the buffer.
  void open_channel(std::string_view name, Long number, ChannelMode mode,
                    std::optional<Long> record_length = std::nullopt, CallSite site = {});
  // The name checked, completed and resolved once, for the opens to come in
  // that mode; a failure is the error of opening in that mode.
  FilePlace locate_file(std::string_view name, ChannelMode mode, CallSite site = {});
  // The same, on the file at a place that was located before.
  void open_channel(FilePlace& place, Long number, ChannelMode mode, CallSite site = {});
  // Closes the listed channels in order, skipping numbers not open; an empty
  // list closes every channel.
  void close_channels(std::span<const Long> numbers, CallSite site = {});
  void close_channels(std::initializer_list<Long> numbers, CallSite site = {}) {
    close_channels(std::span<const Long>(numbers.begin(), numbers.size()), site);
  }
  void close_all_channels(CallSite site = {});

  void select_read_channel(Long number, CallSite site = {});
  Text read_text_field(CallSite site = {});
  Number read_number_field(CallSite site = {});
  void end_channel_read();

  // The channel becomes the printer's destination until a line end.
  void select_write_channel(Long number, CallSite site = {});
  // Reading and printing serve the console again.
  void cancel_selection();

  // A channel in writing mode onto a new file beside the named one, which it
  // replaces whole at commit_replacement. Closed any other way, it leaves the
  // named file as it was. The named file is locked meanwhile, where the file
  // system keeps locks: until the channel is committed or closed, no other
  // save of that file runs, and what the file holds now is what it replaces.
  // Answers whether the file exists, so that what it holds now can be read
  // with open_replaced. Everything happens at the place located before.
  bool open_replacement(FilePlace& place, Long number, const Pause& pause, CallSite site = {});
  // A channel in reading mode onto the file that the replacement channel
  // replaces, from its start.
  void open_replaced(Long replacement, Long number, CallSite site = {});
  // False, with the channel closed and nothing changed, where the file was
  // missing and another took its name meanwhile: then it is to be replaced
  // again, as it is now.
  // Without the lock, a record that the rank says is better than new_rank
  // and that another save put in place meanwhile stays in place.
  bool commit_replacement(Long number, const RecordRank& rank = {}, Number new_rank = 0,
                          CallSite site = {});

  bool is_open(Long number);

 private:
  // The open channel of that number, or nullptr.
  FileChannel* find(Long number);
  void check_new_number(Long number);
  void check_not_open_elsewhere(const Text& full_name);
  // Takes the channel out of the table and out of any selection.
  std::unique_ptr<FileChannel> detach(Long number);
  ByteReader& selected_reader();

  Printer& printer_;
  // Indexed by the file number itself.
  std::array<std::unique_ptr<FileChannel>, highest_file_number + 1> channels_;
  FileChannel* read_selection_ = nullptr;
};

}  // namespace ninthwise
