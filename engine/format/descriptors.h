// The descriptor area of a data file: the image of its declaration, written
// right after the header, in this order:
//
// Field descriptor (one per field, 27 bytes):
//   OFFSET SIZE MEANING
//        0    1 type code (3 text, 4 text in a picture's format, 8 packed decimal)
//        1   16 name ("ITM:DEPT"), blank-padded
//       17    2 offset in the record data
//       19    2 length in bytes
//       21    1 digits
//       22    1 decimal places
//       23    2 array number, 0 = not an array
//       25    2 picture number (1-based), 0 = none
//
// Key descriptor (one per key): a 19-byte head, then 6 bytes per component.
//   OFFSET SIZE MEANING
//        0    1 number of components
//        1   16 key name ("ITM:BY_DEPT"), blank-padded
//       17    1 key flags (0x10 duplicates, 0x20 upper case, 0x40 keep empty)
//       18    1 key length: the sum of the component lengths
//   component:
//        0    1 field type code
//        1    2 field number, from 1
//        3    2 offset of the field in the record data
//        5    1 length
//
// Picture (one per picture): a word holding the text length + 1, the text
// without its "@" ("D1"), one byte 0.
//
// With the owner bit, each field descriptor, key head, component and picture
// text with its final 0 byte is scrambled with the owner key on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/format/declaration.h"

namespace lenslog {

inline constexpr size_t kFieldDescriptorSize = 27;
inline constexpr size_t kKeyHeadSize = 19;
inline constexpr size_t kKeyComponentSize = 6;

size_t DescriptorAreaSize(const FileDecl& decl);
std::vector<uint8_t> EncodeDescriptors(const FileDecl& decl, uint16_t owner_key);

// What OPEN compares of a stored key descriptor head.
struct KeyHead {
  uint8_t components = 0;
  uint8_t flags = 0;
  uint8_t length = 0;
};
// REQUIRES: head has kKeyHeadSize bytes, already unscrambled.
KeyHead DecodeKeyHead(const uint8_t* head);

}  // namespace lenslog
