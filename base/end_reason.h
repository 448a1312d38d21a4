// The end reason: the code the program ended with, kept for the exit path:
// kNormalEnd, kBreakAbort, kCriticalErrorAbort or kRunTimeHalt.
#pragma once

#include "base/error_code.h"

namespace lenslog {

ErrorCode EndReason();  // kNone while the program runs
void SetEndReason(ErrorCode reason);

}  // namespace lenslog
