/*
 * Converts the data file's header between a DataHeader and its 85 stored bytes, and works out the
 * date and time stamp kept in it. Encode and Decode are mirror images over the same fixed offsets,
 * so a field moved in one must move in the other. With the owner bit set, Encode sums the bytes
 * and then scrambles them, and Decode undoes this in reverse order. StampHeader changes the struct
 * alone; the caller encodes and writes it afterwards.
 */
#include "engine/format/data_header.h"

#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "engine/format/declaration.h"
#include "engine/format/owner_key.h"

namespace lenslog {
namespace {

constexpr size_t kScrambleFrom = 4;
constexpr size_t kChecksumAt = 83;

// Text longer than width is cut and shorter text is padded: "AB" in width 3 is stored as "AB" and
// one blank. GetText keeps the padding.
void PutText(uint8_t* p, const std::string& s, size_t width) {
  std::memset(p, ' ', width);
  std::memcpy(p, s.data(), std::min(s.size(), width));
}

std::string GetText(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}

// 85 bytes of at most 255 add up to 21675, so the 16-bit sum does not overflow.
uint16_t Sum(const std::array<uint8_t, kHeaderSize>& bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = uint16_t(sum + b);
  return sum;
}

// Days since 1 January 1970. Years are counted from March, which puts the leap day last, so doy is
// 0 for 1 March and 306 for 1 January.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::array<uint8_t, kHeaderSize> DataHeader::Encode(uint16_t owner_key) const {
  std::array<uint8_t, kHeaderSize> b{};
  uint8_t* p = b.data();
  p[0] = 'V';
  p[1] = '3';
  PutU16(p + 2, attributes);
  p[4] = keys;
  PutU32(p + 5, slots);
  PutU32(p + 9, deleted);
  PutU16(p + 13, fields);
  PutU16(p + 15, pictures);
  PutU16(p + 17, arrays);
  PutU16(p + 19, record_length);
  PutU32(p + 21, record1_offset);
  PutU32(p + 25, last_live);
  PutU32(p + 29, first_live);
  PutU32(p + 33, chain_head);
  PutText(p + 37, record_label, 12);
  PutText(p + 49, memo_label, 12);
  PutText(p + 61, prefix, 3);
  PutText(p + 64, extra, 3);
  PutU16(p + 67, memo_length);
  PutU16(p + 69, memo_width);
  PutU32(p + 71, transaction);
  PutU32(p + 75, time);
  PutU32(p + 79, date);
  if ((attributes & kAttrOwner) != 0) {
    // The checksum field is still 0 from the initialisation of b when the sum is taken. Summing
    // after Scramble would give a value Decode cannot reproduce.
    PutU16(p + kChecksumAt, Sum(b));
    Scramble(p + kScrambleFrom, kHeaderSize - kScrambleFrom, owner_key);
  }
  return b;
}

bool DataHeader::Decode(std::array<uint8_t, kHeaderSize> b, uint16_t owner_key, DataHeader& h) {
  uint8_t* p = b.data();
  // The attribute word lies before the scrambled range, so it can be read first to tell whether
  // the rest needs unscrambling.
  h.attributes = GetU16(p + 2);
  if ((h.attributes & kAttrOwner) != 0) {
    Scramble(p + kScrambleFrom, kHeaderSize - kScrambleFrom, owner_key);
    uint16_t stored = GetU16(p + kChecksumAt);
    // The sum was taken with this field 0, so it is cleared before summing again. b is a copy, and
    // the caller's bytes stay as read.
    PutU16(p + kChecksumAt, 0);
    if (Sum(b) != stored) return false;
  }
  h.keys = p[4];
  h.slots = GetU32(p + 5);
  h.deleted = GetU32(p + 9);
  h.fields = GetU16(p + 13);
  h.pictures = GetU16(p + 15);
  h.arrays = GetU16(p + 17);
  h.record_length = GetU16(p + 19);
  h.record1_offset = GetU32(p + 21);
  h.last_live = GetU32(p + 25);
  h.first_live = GetU32(p + 29);
  h.chain_head = GetU32(p + 33);
  h.record_label = GetText(p + 37, 12);
  h.memo_label = GetText(p + 49, 12);
  h.prefix = GetText(p + 61, 3);
  h.extra = GetText(p + 64, 3);
  h.memo_length = GetU16(p + 67);
  h.memo_width = GetU16(p + 69);
  h.transaction = GetU32(p + 71);
  h.time = GetU32(p + 75);
  h.date = GetU32(p + 79);
  return true;
}

uint32_t HeaderDayNumber(int year, int month, int day) {
  return uint32_t(DaysFromCivil(year, month, day) - DaysFromCivil(1800, 12, 28));
}

uint32_t TimeValue(const DateTime& t) {
  // 01:02:03.04 gives 3723 seconds, so 372300 + 4 + 1 = 372305. Midnight gives 1, which keeps a
  // valid time apart from 0.
  return uint32_t(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths + 1);
}

void StampHeader(DataHeader& header, const DateTime& now) {
  uint32_t time = TimeValue(now);
  uint32_t date = HeaderDayNumber(now.year, now.month, now.day);
  // With 372305 stored and the clock giving 372305 on the same day, the new time is 372306. Dates
  // 256 days apart also count as equal here, which merely raises the time by one hundredth.
  if (time == header.time && (date & 0xFF) == (header.date & 0xFF)) time = header.time + 1;
  header.time = time;
  header.date = date;
}

}  // namespace lenslog
