// One turn of the game.
#include "game/turn.hpp"

#include <string_view>

#include "numbers/arithmetic.hpp"

namespace ninthwise {

namespace {

// Plays one turn: draws a sum and a decoy, shows them as answers 1 and 2 in an order picked by a
// further draw, and judges the number typed. The sum is the winning answer when its last digit is
// 9, otherwise the decoy is. The values are kept in GameState, and the outcome tells play_game
// whether to go on: only a loss ends its loop, and only a win changes the score.
constexpr std::string_view plus_text = "+";
constexpr std::string_view equals_text = "=?";
constexpr std::string_view first_answer_text = "1=";
constexpr std::string_view second_answer_text = " 2=";
constexpr std::string_view invalid_text = "Have you mother told you to follow the rule?";
constexpr std::string_view won_text = "Yeah!";
constexpr std::string_view lost_text = "You Lose!";
constexpr std::string_view score_text = "Your score is";

// A whole number from 0 to 99. The product is formed in double precision,
// where it is exact; rounding it to a Number first would turn 18.9999998
// into 19.
Number draw(RandomGenerator& random) {
  return static_cast<Number>(whole_part(static_cast<double>(random.next_random()) * 100.0));
}

bool equal(double x, double y) { return compare_numbers(x, y) == Comparison::equal; }

}  // namespace

TurnOutcome play_turn(GameState& game, TurnServices services) {
  Printer& out = services.printer;
  // Seeding comes before the four draws, and their order matters too: with two of them swapped,
  // the same seed gives another problem.
  services.random.seed_random(static_cast<double>(clock_seconds(services.clock)));
  game.a = draw(services.random);
  game.b = draw(services.random);
  game.sum = game.a + game.b;
  game.selector = draw(services.random);
  game.decoy = draw(services.random);

  out.print_number(game.a, LineEnd::omitted);
  out.print_text(plus_text, LineEnd::omitted);
  out.print_number(game.b, LineEnd::omitted);
  out.print_text(equals_text, LineEnd::printed);

  // An even selector shows the decoy first.
  const bool decoy_first = long_equal(long_remainder(to_long(game.selector), 2), 0);
  // With sum 57 and decoy 30, a selector of 42 shows "1=" with 30 and "2=" with 57; a selector of
  // 43 swaps them.
  const Number first = decoy_first ? game.decoy : game.sum;
  const Number second = decoy_first ? game.sum : game.decoy;
  out.print_text(first_answer_text, LineEnd::omitted);
  out.print_number(first, LineEnd::omitted);
  out.print_text(second_answer_text, LineEnd::omitted);
  out.print_number(second, LineEnd::printed);

  const bool ends_in_nine = long_equal(long_remainder(to_long(game.sum), 10), 9);
  // For example, 64 + 35 = 99 leaves 9, so the sum wins; 60 + 35 = 95 leaves 5, so the decoy does.
  game.target = ends_in_nine ? game.sum : game.decoy;

  game.choice = services.input.input_number();
  const bool picked_first = equal(game.choice, 1);
  if (!picked_first && !equal(game.choice, 2)) {
    out.print_text(invalid_text, LineEnd::printed);
    return TurnOutcome::invalid_choice;
  }
  game.chosen = picked_first ? first : second;

  // Values are compared, not positions: when the decoy happens to equal the sum, either pick wins.
  if (equal(game.chosen, game.target)) {
    out.print_text(won_text, LineEnd::printed);
    game.score = game.score + 1;
    return TurnOutcome::won;
  }
  out.print_text(lost_text, LineEnd::printed);
  services.screen.sound_bell();
  out.print_text(score_text, LineEnd::omitted);
  out.print_number(game.score, LineEnd::printed);
  out.print_text({}, LineEnd::printed);
  return TurnOutcome::lost;
}

}  // namespace ninthwise
