// Key codes: every key the program reads is one 16-bit code.
//
//   1-255           the character typed, in code page 437
//   256-290         named keys (the constants below)
//   0x200 + char    Ctrl with a letter, digit or sign (Ctrl-A 577 .. Ctrl-Z 602,
//                   Ctrl-[ 603, Ctrl-\ 604, Ctrl-] 605, Ctrl-2 562, Ctrl-6 566,
//                   Ctrl-minus 557); letters are given as capitals
//   0x400 + char    Alt with a letter or digit (Alt-A 1089 .. Alt-Z 1114,
//                   Alt-0 1072 .. Alt-9 1081, Alt-minus 1069, Alt-= 1085)
//   0x800 + n       F1 .. F12 (F1 2049, F12 2060)
//   0xA00 + n       Ctrl-F1 .. Ctrl-F12
//   0xC00 + n       Alt-F1 .. Alt-F12
//   0xE00 + n       Shift-F1 .. Shift-F12
//
// 0 is "no key".
#pragma once

#include <cstdint>

namespace lenslog {

using KeyCode = uint16_t;

namespace keys {

inline constexpr KeyCode kNone = 0;

inline constexpr KeyCode kEsc = 256;
inline constexpr KeyCode kEnter = 257;  // also keypad Enter
inline constexpr KeyCode kBackspace = 258;
inline constexpr KeyCode kTab = 259;
inline constexpr KeyCode kKeypadStar = 260;
inline constexpr KeyCode kHome = 261;
inline constexpr KeyCode kUp = 262;
inline constexpr KeyCode kPgUp = 263;
inline constexpr KeyCode kKeypadMinus = 264;
inline constexpr KeyCode kLeft = 265;
inline constexpr KeyCode kRight = 266;
inline constexpr KeyCode kKeypadPlus = 267;
inline constexpr KeyCode kEnd = 268;
inline constexpr KeyCode kDown = 269;
inline constexpr KeyCode kPgDn = 270;
inline constexpr KeyCode kIns = 271;
inline constexpr KeyCode kDel = 272;
inline constexpr KeyCode kShiftEsc = 273;
inline constexpr KeyCode kShiftEnter = 274;  // also Shift with keypad Enter
inline constexpr KeyCode kShiftBackspace = 275;
inline constexpr KeyCode kShiftTab = 276;
inline constexpr KeyCode kShiftKeypadMinus = 277;
inline constexpr KeyCode kShiftKeypadPlus = 278;
inline constexpr KeyCode kCtrlEsc = 279;
inline constexpr KeyCode kCtrlEnter = 280;
inline constexpr KeyCode kCtrlBackspace = 281;
inline constexpr KeyCode kCtrlPrtSc = 282;
inline constexpr KeyCode kCtrlHome = 283;
inline constexpr KeyCode kCtrlPgUp = 284;
inline constexpr KeyCode kCtrlLeft = 285;
inline constexpr KeyCode kCtrlRight = 286;
inline constexpr KeyCode kCtrlEnd = 287;
inline constexpr KeyCode kCtrlPgDn = 288;
inline constexpr KeyCode kShiftSpace = 289;
inline constexpr KeyCode kCtrlSpace = 290;

inline constexpr KeyCode kCtrlBase = 0x200;
inline constexpr KeyCode kAltBase = 0x400;
inline constexpr KeyCode kFunctionBase = 0x800;
inline constexpr KeyCode kCtrlFunctionBase = 0xA00;
inline constexpr KeyCode kAltFunctionBase = 0xC00;
inline constexpr KeyCode kShiftFunctionBase = 0xE00;

constexpr char ToCapital(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Ctrl('a') == Ctrl('A') == 577; Ctrl('\\') == 604; Ctrl('-') == 557.
constexpr KeyCode Ctrl(char c) {
  return KeyCode(kCtrlBase + uint8_t(ToCapital(c)));
}
// Alt('x') == 1112; Alt('0') == 1072; Alt('=') == 1085.
constexpr KeyCode Alt(char c) {
  return KeyCode(kAltBase + uint8_t(ToCapital(c)));
}
// REQUIRES: 1 <= n <= 12.
constexpr KeyCode F(int n) {
  return KeyCode(kFunctionBase + n);
}
constexpr KeyCode CtrlF(int n) {
  return KeyCode(kCtrlFunctionBase + n);
}
constexpr KeyCode AltF(int n) {
  return KeyCode(kAltFunctionBase + n);
}
constexpr KeyCode ShiftF(int n) {
  return KeyCode(kShiftFunctionBase + n);
}

constexpr bool IsCharacter(KeyCode k) {
  return k >= 1 && k <= 255;
}

static_assert(Ctrl('A') == 577 && Ctrl('Z') == 602 && Ctrl('[') == 603 && Ctrl(']') == 605);
static_assert(Ctrl('2') == 562 && Ctrl('6') == 566 && Ctrl('-') == 557);
static_assert(Alt('A') == 1089 && Alt('9') == 1081 && Alt('-') == 1069 && Alt('=') == 1085);
static_assert(F(1) == 2049 && F(12) == 2060 && CtrlF(1) == 2561 && AltF(12) == 3084 &&
              ShiftF(12) == 3596);

}  // namespace keys
}  // namespace lenslog
