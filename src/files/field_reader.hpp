// The fields of a read statement: a text field or a number field cut out of
// the bytes of a file and turned into a value by the rules of typed items.
#pragma once

#include <cstddef>

#include "files/byte_reader.hpp"
#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// The longest text a player can type, so the longest the game stores: the
// rest of a longer field is read past and dropped, so that an enormous line
// costs neither memory nor time while other players wait for the record.
constexpr std::size_t longest_field = 255;

// Each keeps at most the first longest_field bytes of a field and reads past
// the rest.
// Each raises input_past_end when the data ends before the field begins; the
// number field also raises the overflow and type-mismatch errors of its number.
Text read_text_field(ByteReader& bytes);
Number read_number_field(ByteReader& bytes);

}  // namespace ninthwise
