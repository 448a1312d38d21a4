// The equipment form (DATA_UPD, declared in app/procedures.h) and what it
// tells the browse that called it beyond ACTION.
#pragma once

#include <cstdint>

namespace lenslog {

// The records the last run of the form added: in add mode the form stays
// open for one record after another and returns with ACTION still 1, so the
// browse learns here what to show and what to add to its total.
struct FormAdditions {
  uint32_t records = 0;
  int64_t cents = 0;  // the sum of their costs
  uint32_t last = 0;  // the record number of the last one added
};
const FormAdditions& LastFormAdditions();

}  // namespace lenslog
