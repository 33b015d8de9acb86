// The record file "data.nxr": the best score and its holder, kept between runs.
#pragma once

#include <string_view>

#include "console/print.hpp"
#include "files/channels.hpp"
#include "game/game_state.hpp"
#include "types/text.hpp"

namespace ninthwise {

// The record's name, in the current directory.
inline constexpr std::string_view record_file_name = "data.nxr";

// Reads record_holder and record_score from the record file, whose name is
// resolved here once: the place is where every save of the run goes.
void load_record(GameState& game, ChannelTable& channels, FilePlace& place);

// When the game's score beats the record, and also what the record file
// holds by then (another player's game may have written it), replaces the
// file whole with the player's name and score and makes them the record in
// memory too. Otherwise the record in memory takes what the file holds. A
// file that no longer reads as a record is left as it is, with its error.
// The pause is how the save waits while another save of the record runs.
void update_record(GameState& game, ChannelTable& channels, Printer& printer, const Pause& pause,
                   FilePlace& place);

// How a name is stored on the record's first line so that the next start
// reads it back: as typed where that reads back, else in double quotes, else
// in the closest form that reads back (at most the length of a typed line). A
// name of which nothing can be stored is stored as "Noname", as an empty
// typed name is.
struct StoredName {
  Text line;      // the bytes of the first line, without its line end
  Text reads_as;  // the name a later start reads from it
};
StoredName stored_name_form(const Text& name);

}  // namespace ninthwise
