// Reading one item out of a typed line or a file field: the text-item rule and
// the grammar of a number written as text. Both keep nothing between calls.
#pragma once

#include <cstddef>
#include <string_view>

#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// Reads the text item that begins at position: a double-quoted text, or the
// run up to the next comma without its trailing spaces. Leaves position on
// the first character after the item that is not a space, tab or line feed,
// or at the end of the line.
Text scan_text_item(std::string_view line, std::size_t& position);

// Reads the number that begins at position (decimal or radix form, with an
// optional type suffix) and leaves position as scan_text_item does. Raises
// overflow for a value beyond the largest finite Number and type_mismatch for
// a suffix that its number does not fit.
Number scan_number(std::string_view line, std::size_t& position);

}  // namespace ninthwise
