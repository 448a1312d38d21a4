#include "app/equipment_walk.h"

namespace lenslog {
namespace {

// Stands in until the record engine sets its walk: a file without records.
class EmptyWalk final : public EquipmentWalk {
 public:
  uint32_t Pointer() override { return 0; }
  void Get(uint32_t) override {}
  void SetKey(size_t) override {}
  bool AtEnd() override { return true; }
  void Next() override {}
  void SkipBack() override {}
};

EquipmentWalk* g_walk = nullptr;

}  // namespace

EquipmentWalk& ReportWalk() {
  static EmptyWalk empty;
  return g_walk != nullptr ? *g_walk : empty;
}

void SetReportWalk(EquipmentWalk* walk) { g_walk = walk; }

}  // namespace lenslog
