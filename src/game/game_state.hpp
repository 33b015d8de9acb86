// The game's record: the score, the loaded high score, the player's name and
// the fields of the turn being played.
#pragma once

#include <string_view>

#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// The name of a player who typed none: the greeting's, and the record's
// holder for a name of which nothing can be stored.
inline constexpr std::string_view nameless_player = "Noname";

struct GameState {
  Number score = 0;
  Number record_score = 0;
  Text record_holder;
  Text player_name;
  Text retry_answer;

  // The turn being played.
  Number a = 0;
  Number b = 0;
  Number sum = 0;
  Number selector = 0;
  Number decoy = 0;
  Number target = 0;
  Number choice = 0;
  Number chosen = 0;
};

}  // namespace ninthwise
