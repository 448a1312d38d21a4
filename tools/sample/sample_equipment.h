// Realistic equipment records (departments, makes and models, serial
// numbers, costs, vendors with their addresses, purchase dates, some notes)
// for the command-line tool's sample command and for the benchmarks. The
// same seed always gives the same records, on every machine.
#pragma once

#include <cstdint>

#include "app/declarations.h"

namespace lenslog {

inline constexpr uint64_t kDefaultSampleSeed = 1991;

class SampleEquipment {
 public:
  explicit SampleEquipment(uint64_t seed = kDefaultSampleSeed) : state_(seed) {}

  // Fills the record and notes with the next item: text blank-padded, the
  // cost packed, the purchase date as the @D1 text; about one item in three
  // has notes, some of them longer than one memo block.
  void Next(ItmRecord& record, char (&notes)[kItmNotesLength]);

 private:
  uint64_t Random();
  uint32_t Below(uint32_t n) { return uint32_t(Random() % n); }

  uint64_t state_;
};

}  // namespace lenslog
