// The game flow.
#include "game/game_flow.hpp"

#include <chrono>
#include <string_view>

#include "game/record.hpp"
#include "game/turn.hpp"

namespace ninthwise {

namespace {

// Runs the game's steps over one shared Program. run_game loads the record, shows the title, asks
// the name and shows the rules once, then repeats play_game for as long as wants_retry accepts the
// answer. The steps pass their results on through program.game: loading fills the record that the
// title prints, and the score that the turns build up is what update_record compares. The way out
// is end_program, which throws rather than returns.
constexpr std::string_view title_text = "       ========Ninthwise v1.2========";
constexpr std::string_view credit_text = "                     A game of ninth sums";
constexpr std::string_view highscore_text = "               Highscore:";
constexpr std::string_view by_text = " by ";
constexpr std::string_view press_key_text = "Press any key to start...";
constexpr std::string_view name_question_text = "What's your name please?";
constexpr std::string_view greeting_text = "OK, ";
constexpr std::string_view greeting_end_text = ",the rule is very easy.";
constexpr std::string_view rules_text =
    "You will see some ADD problems. If it equals to 9,19,29..., choose the right answer. Or "
    "you should choose the WRONG answer.Enter the number and then ENTER to choose.";
constexpr std::string_view ready_text = "Ready?(Press anykey.)";
constexpr std::string_view go_text = "GO!";
constexpr std::string_view retry_text = "Retry?(Y to retry, other keys to exit.)";

void show_title(Program& program) {
  Printer& out = program.printer;
  out.print_text(title_text, LineEnd::printed);
  out.print_text(credit_text, LineEnd::printed);
  out.print_text({}, LineEnd::printed);
  out.print_text(highscore_text, LineEnd::omitted);
  out.print_number(program.game.record_score, LineEnd::omitted);
  out.print_text(by_text, LineEnd::omitted);
  out.print_text(program.game.record_holder, LineEnd::printed);
  out.print_text({}, LineEnd::printed);
  out.print_text(press_key_text, LineEnd::printed);
  wait_for_key(program.keys);
}

void ask_name(Program& program) {
  Printer& out = program.printer;
  GameState& game = program.game;
  out.print_text(name_question_text, LineEnd::printed);
  assign_text(game.player_name, program.input.input_text());
  // The default goes into the state itself and not just into the greeting, because update_record
  // later stores player_name.
  if (texts_equal(game.player_name, {})) assign_text(game.player_name, nameless_player);
  out.print_text(greeting_text, LineEnd::omitted);
  out.print_text(game.player_name, LineEnd::omitted);
  out.print_text(greeting_end_text, LineEnd::printed);
}

void show_rules(Program& program) {
  Printer& out = program.printer;
  out.print_text({}, LineEnd::printed);
  out.print_text(rules_text, LineEnd::printed);
  out.print_text({}, LineEnd::printed);
  out.print_text(ready_text, LineEnd::printed);
  wait_for_key(program.keys);
  program.screen.sound_bell();
  out.print_text({}, LineEnd::printed);
  out.print_text(go_text, LineEnd::printed);
  out.print_text({}, LineEnd::printed);
}

void play_game(Program& program) {
  const TurnServices services{program.screen, program.printer, program.input, program.random,
                              program.platform};
  // A win and an invalid choice both lead to another turn; the invalid one leaves the score as it
  // was.
  while (play_turn(program.game, services) != TurnOutcome::lost) {
  }
  // Reached once per lost game, with the score still in place. Nothing is written unless the score
  // is above record_score, so 5 against a record of 5 leaves the file alone. An error raised here
  // leaves run_game before the retry question.
  update_record(
      program.game, program.channels, program.printer,
      [&program](std::chrono::milliseconds time) { program.platform.pause(time); },
      program.record_place);
}

bool wants_retry(Program& program) {
  GameState& game = program.game;
  program.printer.print_text(retry_text, LineEnd::printed);
  assign_text(game.retry_answer, program.input.input_text());
  // Just the one letter counts, in either case: "yes" or an empty answer ends the game.
  return texts_equal(game.retry_answer, "Y") || texts_equal(game.retry_answer, "y");
}

}  // namespace

// Not a spin: a platform asked again for a key with nothing waiting and
// nothing done since blocks until a key or a signal comes (Platform::peek_key
// in console/platform.hpp), so this loop waits at no cost.
void wait_for_key(KeySource& keys, CallSite site) {
  while (keys.poll_key(site).empty()) {
  }
}

void run_game(Program& program) {
  program.screen.clear_screen();
  program.game.score = 0;
  // Must come before show_title, which prints the loaded score and holder, and before play_game,
  // which saves to the record_place set here.
  load_record(program.game, program.channels, program.record_place);
  program.screen.clear_screen();
  show_title(program);
  ask_name(program);
  show_rules(program);
  do {
    // Turns only add to the score, so each game starts again from zero. record_score stays: after
    // a saved 7, the next game needs 8 to write.
    program.game.score = 0;
    play_game(program);
  } while (wants_retry(program));
  end_program();
}

}  // namespace ninthwise
