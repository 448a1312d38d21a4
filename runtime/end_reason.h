// The end reason: the code the program ended with, kept for the exit path.
#pragma once

#include <cstdint>

namespace lenslog {

inline constexpr uint16_t kEndNormal = 69;    // "NORMAL END OF PROGRAM"
inline constexpr uint16_t kEndBreak = 70;     // "USER ABORTED BY CONTROL BREAK"
inline constexpr uint16_t kEndCritical = 71;  // "CRITICAL ERROR ABORT"
inline constexpr uint16_t kEndHalt = 72;      // "RUN TIME HALT"

uint16_t EndReason();  // 0 while the program runs
void SetEndReason(uint16_t reason);

}  // namespace lenslog
