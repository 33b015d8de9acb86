// Line input: the prompt, a typed line from the line editor, its items read
// by the text-item and number rules, and "Redo from start" until it fits.
#pragma once

#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "console/keyboard.hpp"
#include "console/screen.hpp"
#include "errors/run_time_error.hpp"
#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

enum class ItemKind { text, number };
using ItemValue = std::variant<Text, Number>;

// Whether the prompt is followed by "? ".
enum class QuestionMark : bool { shown, omitted };
// Where the cursor goes once the line is entered: to the next line, or it
// stays after the typed text.
enum class AfterEntry : bool { next_line, same_line };

class LineInput {
 public:
  LineInput(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

  // Returns one value per item, in list order, once a whole line fits. An
  // error that ends the program while a line is read is reported at the call.
  std::vector<ItemValue> input_line(std::string_view prompt, QuestionMark question_mark,
                                    AfterEntry after_entry, std::span<const ItemKind> items,
                                    CallSite site = {});
  // One text item, empty prompt: the name and the retry answer.
  Text input_text(CallSite site = {});
  // One Number item, empty prompt: the pick.
  Number input_number(CallSite site = {});

 private:
  Screen& screen_;
  KeySource& keys_;
};

}  // namespace ninthwise
