/*
 * Holds one end reason for the whole process, zero until set.
 */
#include "runtime/end_reason.h"

namespace lenslog {
namespace {
uint16_t g_reason = 0;
}  // namespace

uint16_t EndReason() { return g_reason; }
void SetEndReason(uint16_t reason) { g_reason = reason; }

}  // namespace lenslog
