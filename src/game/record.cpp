// The record file. Until the file channels are in, a fresh record.
#include "game/record.hpp"

namespace ninthwise {

void load_record(GameState& game, ChannelTable&) {
  assign_text(game.record_holder, "Noname");
  game.record_score = 0;
}

void update_record(GameState&, ChannelTable&, Printer&) {}

}  // namespace ninthwise
