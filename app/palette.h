// The program's colours: every attribute byte its screens are drawn in,
// named by how it looks (foreground on background; on black where no
// background is named). The screens name their parts after these.
#pragma once

#include <cstdint>

namespace lenslog::palette {

inline constexpr uint8_t kBlack = 0x00;
inline constexpr uint8_t kCyan = 0x03;
inline constexpr uint8_t kRed = 0x04;
inline constexpr uint8_t kWhite = 0x07;
inline constexpr uint8_t kBrightBlue = 0x09;
inline constexpr uint8_t kBrightRed = 0x0C;
inline constexpr uint8_t kYellow = 0x0E;
inline constexpr uint8_t kBrightWhite = 0x0F;
inline constexpr uint8_t kBlackOnBlue = 0x10;
inline constexpr uint8_t kCyanOnBlue = 0x13;
inline constexpr uint8_t kBrightWhiteOnBlue = 0x1F;
inline constexpr uint8_t kBlackOnCyan = 0x30;
inline constexpr uint8_t kBlueOnCyan = 0x31;
inline constexpr uint8_t kBrightWhiteOnCyan = 0x3F;
inline constexpr uint8_t kBlackOnWhite = 0x70;
inline constexpr uint8_t kBlinkingBrightBlue = 0x89;
inline constexpr uint8_t kBlinkingYellow = 0x8E;
inline constexpr uint8_t kBlinkingYellowOnBlue = 0x9E;

}  // namespace lenslog::palette
