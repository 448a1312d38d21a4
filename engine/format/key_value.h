// Key values: the bytes a key file stores and compares for a record. Each
// component is encoded from its field in the record buffer so that comparing
// two values byte by byte, as unsigned bytes, orders them as the fields:
//
//   FIELD KIND      ENCODING
//   text (3, 4)     the bytes, upper-cased when the key has 0x20, then through
//                   the collating table when one is loaded
//   byte            the byte
//   short           2 bytes, most significant first, top bit inverted
//   long            4 bytes, most significant first, top bit inverted
//   real            8 bytes, most significant first; positive values get the
//                   sign bit set, negative values have every byte inverted
//   packed decimal  the bytes; positive values (0x80 of the first byte clear)
//                   get 0x80 set, negative values have every byte inverted
#pragma once

#include <cstdint>
#include <vector>

#include "engine/format/declaration.h"

namespace lenslog {

// REQUIRES: out has key.length() bytes; record holds every component.
void BuildKeyValue(const KeyDecl& key, const uint8_t* record, uint8_t* out);
std::vector<uint8_t> BuildKeyValue(const KeyDecl& key, const uint8_t* record);

// True when every component is empty: text all blanks, numbers zero.
// REQUIRES: value has key.length() bytes.
bool KeyValueEmpty(const KeyDecl& key, const uint8_t* value);

}  // namespace lenslog
