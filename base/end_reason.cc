/*
 * Holds one process-wide code; each set replaces the one before.
 */
#include "base/end_reason.h"

namespace lenslog {
namespace {
ErrorCode g_reason = ErrorCode::kNone;
}  // namespace

ErrorCode EndReason() { return g_reason; }
void SetEndReason(ErrorCode reason) { g_reason = reason; }

}  // namespace lenslog
