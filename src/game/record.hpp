// The record file "data.nxr": the best score and its holder, kept between runs.
#pragma once

#include "console/print.hpp"
#include "files/channels.hpp"
#include "game/game_state.hpp"

namespace ninthwise {

// Reads record_holder and record_score from the record file.
void load_record(GameState& game, ChannelTable& channels);

// Rewrites the record file when the game's score beats the record.
void update_record(GameState& game, ChannelTable& channels, Printer& printer);

}  // namespace ninthwise
