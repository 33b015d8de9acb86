// The record file: read at start-up, replaced whole when a game beats it.
#include "game/record.hpp"

#include <algorithm>
#include <optional>

#include "errors/run_time_error.hpp"
#include "files/byte_reader.hpp"
#include "files/field_reader.hpp"

namespace ninthwise {

namespace {

// The fixed file numbers of the record.
constexpr Long loading_channel = 1;
constexpr Long replacing_channel = 3;

// The holder of a record whose player's name has nothing that can be stored,
// as for a player who typed no name.

// A score line that any name line must leave readable after it.
constexpr std::string_view sample_score_line = " 7 \r\n";
constexpr Number sample_score = 7;

// Whether a record whose first line is this reads back as the name and the
// sample score, by the very readers that load the record.
bool reads_back(const Text& line, const Text& name) {
  const Text record = line + "\r\n" + Text(sample_score_line);
  TextBlockSource source(record);
  char buffer[channel_buffer_size];
  ByteReader bytes(source, buffer);
  try {
    const Text holder = read_text_field(bytes);
    return texts_equal(holder, name) && read_number_field(bytes) == sample_score;
  } catch (const RunTimeError&) {
    return false;
  }
}

Text quoted(const Text& name) { return '"' + name + '"'; }

// Byte 26 would end the file's data and byte 0 is never read: both go.
Text without_unreadable_bytes(const Text& name) {
  Text kept;
  std::copy_if(name.begin(), name.end(), std::back_inserter(kept),
               [](char c) { return c != '\0' && c != static_cast<char>(end_mark); });
  return kept;
}

// Inside double quotes a double quote would end the name: it becomes an
// apostrophe, which looks closest.
Text without_double_quotes(Text name) {
  std::replace(name.begin(), name.end(), '"', '\'');
  return name;
}

std::optional<StoredName> first_form_that_reads_back(const Text& name) {
  if (reads_back(name, name)) return StoredName{name, name};
  if (reads_back(quoted(name), name)) return StoredName{quoted(name), name};
  return std::nullopt;
}

struct Record {
  Text holder;
  Number score;
};

// The two fields from the channel, which is closed after them.
Record read_fields(ChannelTable& channels) {
  Record record;
  channels.select_read_channel(loading_channel);
  assign_text(record.holder, channels.read_text_field());
  channels.end_channel_read();
  channels.select_read_channel(loading_channel);
  record.score = channels.read_number_field();
  channels.end_channel_read();
  channels.close_channels({loading_channel});
  return record;
}

// The record the file holds now, under the lock, which another player's game
// may have written since this run started. A file that does not read as a
// record now (cut short, emptied, a score that overflows, or not a record at
// all, as any file a co-player might put in its place) is not the record's
// to replace: its error ends the save and the file stays as it is, as it
// does for any other failure of that reading.
Record record_held_now(ChannelTable& channels) {
  try {
    channels.open_replaced(replacing_channel, loading_channel);
    return read_fields(channels);
  } catch (const RunTimeError&) {
    channels.cancel_selection();
    channels.close_channels({loading_channel, replacing_channel});
    throw;
  }
}

// A record's score, for a save that replaces the record without the lock
// and meets another save's record; nothing for content that is no record.
std::optional<Number> rank_of_record(ByteReader& bytes) {
  try {
    read_text_field(bytes);
    return read_number_field(bytes);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// Times a missing record may be made afresh by another save first before
// this save gives up.
constexpr int longest_creation_race = 40;

}  // namespace

StoredName stored_name_form(const Text& name) {
  // No field is read back longer than a typed line.
  const Text readable = without_unreadable_bytes(name).substr(0, longest_line);
  if (readable.empty() && !name.empty())
    return StoredName{Text(nameless_player), Text(nameless_player)};
  if (auto stored = first_form_that_reads_back(readable)) return *stored;
  const Text unquotable = without_double_quotes(readable);
  if (auto stored = first_form_that_reads_back(unquotable)) return *stored;
  // Not reached: a name without double quotes always reads back quoted.
  return StoredName{quoted(unquotable), unquotable};
}

void load_record(GameState& game, ChannelTable& channels, FilePlace& place) {
  place = channels.locate_file(record_file_name, ChannelMode::reading);
  channels.open_channel(place, loading_channel, ChannelMode::reading);
  const Record record = read_fields(channels);
  assign_text(game.record_holder, record.holder);
  game.record_score = record.score;
}

void update_record(GameState& game, ChannelTable& channels, Printer& printer, const Pause& pause,
                   FilePlace& place) {
  if (!(game.score > game.record_score)) return;
  if (!place.is_located()) place = channels.locate_file(record_file_name, ChannelMode::writing);
  const StoredName name = stored_name_form(game.player_name);
  for (int race = 0;; ++race) {
    if (race == longest_creation_race) raise_error(permission_denied);
    // The new record is written beside the old one and takes its place only
    // once it is whole on the disk: a failure at any moment leaves one of
    // them.
    const bool exists = channels.open_replacement(place, replacing_channel, pause);
    // Players who share the record finish their games in any order: the
    // score must still beat what the file holds now, else the better record
    // stays and becomes this run's record too.
    if (exists) {
      const Record now = record_held_now(channels);
      if (!(game.score > now.score)) {
        channels.close_channels({replacing_channel});
        assign_text(game.record_holder, now.holder);
        game.record_score = now.score;
        return;
      }
    }
    channels.select_write_channel(replacing_channel);
    printer.print_text(name.line, LineEnd::printed);
    channels.select_write_channel(replacing_channel);
    printer.print_number(game.score, LineEnd::printed);
    // A record removed during the game and made afresh by another save
    // meanwhile is measured against in turn.
    if (channels.commit_replacement(replacing_channel, rank_of_record, game.score)) break;
  }
  // Later games of this run are measured against the record just written.
  game.record_score = game.score;
  assign_text(game.record_holder, name.reads_as);
}

}  // namespace ninthwise
