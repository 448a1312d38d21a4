// The equipment file as the reports walk it: in the order of one key, into
// the record buffer ITM (and the notes buffer), with the current record's
// pointer to come back to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lenslog {

class EquipmentWalk {
 public:
  virtual ~EquipmentWalk() = default;
  // The number of the current record; 0 when there is none.
  virtual uint32_t Pointer() = 0;
  // Reads record n into the buffer again.
  virtual void Get(uint32_t record) = 0;
  // Stands before the first entry of the key (BY_DEPT, BY_MAKE or
  // BY_VENDER).
  virtual void SetKey(size_t key) = 0;
  // True once the last entry of the key has been read (or there is none).
  virtual bool AtEnd() = 0;
  // Reads the following record in key order.
  virtual void Next() = 0;
  // Steps back one entry without reading, so that Next reads the current
  // record again.
  virtual void SkipBack() = 0;
};

// The walk the report procedures use; tests may swap it. Never null once
// the record engine has set it.
EquipmentWalk& ReportWalk();
void SetReportWalk(EquipmentWalk* walk);

}  // namespace lenslog
