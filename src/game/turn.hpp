// One turn: a problem, two answers, the pick judged by the rule of the nine.
#pragma once

#include "console/print.hpp"
#include "editor/line_input.hpp"
#include "game/game_state.hpp"
#include "numbers/clock.hpp"
#include "numbers/random.hpp"

namespace ninthwise {

enum class TurnOutcome { invalid_choice, won, lost };

// What a turn works with, besides the game's record.
struct TurnServices {
  Screen& screen;
  Printer& printer;
  LineInput& input;
  RandomGenerator& random;
  Clock& clock;
};

TurnOutcome play_turn(GameState& game, TurnServices services);

}  // namespace ninthwise
