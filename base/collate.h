// The collating table: 256 bytes from the options file that every text
// comparison and every key value passes through. Without one, bytes compare
// as they are.
#pragma once

#include <cstdint>
#include <string_view>

namespace lenslog {

// Copies 256 bytes; nullptr unloads the table.
void SetCollatingTable(const uint8_t* table);
// The byte through the table (itself without one).
uint8_t Collate(uint8_t c);

// Upper-casing of text in keys: a character found in the list of lower-case
// letters becomes the character at the same place in the list of upper-case
// letters. The lists are a to z and A to Z unless the options file extends
// them.
uint8_t UpperCase(uint8_t c);
// Extends a to z and A to Z by the pairs lower[i], upper[i] (extra pairs of
// the longer list are ignored); empty lists leave a to z alone.
void SetCaseLetters(std::string_view lower, std::string_view upper);

// For every byte of a text field, the byte a key value holds for it: upper-
// cased when upper is true, then through the collating table. 256 bytes, kept
// up to date by the two setters above.
const uint8_t* KeyTextTable(bool upper);

}  // namespace lenslog
