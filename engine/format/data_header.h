// The data file header: the first 85 bytes of every data file.
//
//   OFFSET SIZE MEANING
//        0    2 signature "V3" (0x56 0x33)
//        2    2 attribute word: the declaration's attribute byte, high byte 0
//                 0x01 transaction pending: an operation is in
//                 progress (engine/ops/recovery.h), 0x02 owner
//                 identifier (bytes 4-84 and the descriptors are scrambled),
//                 0x04 record data and memo text scrambled, 0x08 memo,
//                 0x10 refused by OPEN (27), 0x20 deleted records reused,
//                 0x40 carried, 0x80 create allowed
//        4    1 number of keys
//        5    4 number of record slots (the highest record number given out)
//        9    4 number of deleted records (slots on the deleted chain)
//       13    2 number of fields
//       15    2 number of pictures
//       17    2 number of arrays
//       19    2 record length: record data length + 5
//       21    4 offset of record 1 (the end of the descriptor area)
//       25    4 last live record in file order, 0 if none
//       29    4 first live record in file order, 0 if none
//       33    4 head of the deleted chain (the most recently deleted), 0 if none
//       37   12 record label, blank-padded
//       49   12 memo label, blank-padded
//       61    3 file prefix
//       64    3 three characters from the declaration (blanks)
//       67    2 declared memo length (0 without memo)
//       69    2 memo line width (0 until a memo is accepted in a text box)
//       71    4 transaction state: 0, or the code of the operation
//                 in progress
//       75    4 time of the last change (hundredths since midnight + 1)
//       79    4 date of the last change (days since 28 December 1800)
//       83    2 checksum with the owner bit: the 16-bit sum of the 85 bytes
//                 taken with this field 0; else 0
//
// With the owner bit the bytes 4 to 84 are scrambled with the owner key after
// the checksum is set (the 40 words from offset 4; byte 84 stays).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace lenslog {

inline constexpr size_t kHeaderSize = 85;

struct DataHeader {
  uint16_t attributes = 0;
  uint8_t keys = 0;
  uint32_t slots = 0;
  uint32_t deleted = 0;
  uint16_t fields = 0;
  uint16_t pictures = 0;
  uint16_t arrays = 0;
  uint16_t record_length = 0;
  uint32_t record1_offset = 0;
  uint32_t last_live = 0;
  uint32_t first_live = 0;
  uint32_t chain_head = 0;
  std::string record_label;  // 12 characters
  std::string memo_label;    // 12
  std::string prefix;        // 3
  std::string extra;         // 3
  uint16_t memo_length = 0;
  uint16_t memo_width = 0;
  uint32_t transaction = 0;
  uint32_t time = 0;
  uint32_t date = 0;

  // The 85 bytes, scrambled with the owner key when the owner bit is set.
  std::array<uint8_t, kHeaderSize> Encode(uint16_t owner_key) const;
  // Decodes 85 bytes as read. Returns false when the checksum of a header
  // with the owner bit does not match (a damaged file or another owner key).
  // REQUIRES: the signature was checked.
  static bool Decode(std::array<uint8_t, kHeaderSize> bytes, uint16_t owner_key,
                     DataHeader& out);
};

// The days since 28 December 1800 (1 January 1801 is 4) and the hundredths
// since midnight plus 1, as the header's stamp holds them.
uint32_t HeaderDayNumber(int year, int month, int day);
uint32_t TimeValue(const DateTime& t);

// Stamps the header with the clock's date and time; when they equal the
// stored ones (time, and the date's low byte) the time is raised by 1, so that
// every write changes the stamp.
void StampHeader(DataHeader& header, const DateTime& now);

}  // namespace lenslog
