// The game from start to end: title, name, rules, turns, record and retry.
#pragma once

#include "game/program.hpp"

namespace ninthwise {

// Leaves only through the end of the program (a thrown way out).
[[noreturn]] void run_game(Program& program);

// Polls the keyboard until a key comes; the key is used up and not shown.
void wait_for_key(KeySource& keys, CallSite site = {});

}  // namespace ninthwise
