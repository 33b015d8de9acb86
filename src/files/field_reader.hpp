// The fields of a read statement: a text field or a number field cut out of
// the bytes of a file and turned into a value by the rules of typed items.
#pragma once

#include <cstddef>

#include "files/byte_reader.hpp"
#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

// A text keeps at most its first longest_line bytes (the longest text a
// player can type, so the longest the game stores), counted after the blanks
// before it, and reads past the rest, so that an enormous line costs no memory
// while other players wait for the record. A number reads as it would if
// nothing were dropped: blanks and zeros before it and the bytes after the
// first that ends it are read past without being kept.
// Each raises input_past_end when the data ends before the field begins; the
// number field also raises the overflow and type-mismatch errors of its number.
Text read_text_field(ByteReader& bytes);
Number read_number_field(ByteReader& bytes);

}  // namespace ninthwise
