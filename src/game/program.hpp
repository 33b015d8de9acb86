// The whole program's state, created once at start and handed to its users,
// and the program's top.
#pragma once

#include "console/keyboard.hpp"
#include "console/platform.hpp"
#include "console/print.hpp"
#include "console/screen.hpp"
#include "editor/line_input.hpp"
#include "ending/end_sequence.hpp"
#include "files/channels.hpp"
#include "game/game_state.hpp"
#include "numbers/random.hpp"

namespace ninthwise {

struct Program {
  explicit Program(Platform& host);

  Platform& platform;
  bool input_is_console;
  bool output_is_console;
  Screen screen;
  Printer printer;
  KeySource keys;
  LineInput input;
  RandomGenerator random;
  ChannelTable channels;
  EndSequence end_sequence;
  GameState game;
  // Where the record file was found at start, where every save goes.
  FilePlace record_place;
};

// A program installed set-user-ID or set-group-ID would lend those rights
// to every data.nxr in every folder it is started in: it gives them up for
// good, before it opens a file. Aborts where the host refuses.
void give_up_set_id_rights();

// Runs the game from start to its end on this platform; says how to exit.
ProgramExit run_program(Platform& platform);

// A failure met before the program's state exists: its text between two line
// ends, with no location and no prompt, for there is no end sequence yet;
// kept for standard error when standard output does not take it.
ProgramExit report_startup_failure(Platform& platform, StartupFailure failure);

}  // namespace ninthwise
