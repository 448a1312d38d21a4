/*
 * Settles which event a key becomes once its code, name or control byte and its modifiers are
 * known. Character sorts codes by range: private-use ones go to KittyFunctional, which passes
 * cursor and keypad keys on to Named and Keypad, and ASCII ones to ControlByte, CtrlCharacter or
 * AltCharacter. ControlByte also ends in CtrlCharacter, so raw bytes and reported Ctrl keys share
 * one set of rules. Where a combination has no code of its own, the key is kept and the surplus
 * modifier dropped. No state is kept between calls.
 */
#include "platform/key_map.h"

#include "base/cp437.h"

namespace lenslog {
namespace {

KeyEvent Key(KeyCode k) {
  return {KeyEvent::kKey, k};
}
constexpr KeyEvent kBreakEvent{KeyEvent::kBreak, keys::kNone};
constexpr KeyEvent kBeepEvent{KeyEvent::kBeep, keys::kNone};

bool IsLower(uint32_t c) {
  return c >= 'a' && c <= 'z';
}
bool IsLetter(uint32_t c) {
  return IsLower(c) || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint32_t c) {
  return c >= '0' && c <= '9';
}
uint32_t Capital(uint32_t c) {
  return IsLower(c) ? c - 'a' + 'A' : c;
}

// The named keys that have Shift and Ctrl forms of their own.
KeyEvent Variant(Modifiers mods, KeyCode plain, KeyCode shifted, KeyCode with_ctrl) {
  // Ctrl wins over Shift, and a code of 0 means there is no such form. Tab passes 0 for Ctrl, so
  // Ctrl-Shift-Tab falls through to Shift-Tab and Ctrl-Tab to plain Tab. Alt is not looked at.
  if (mods.ctrl && with_ctrl) return Key(with_ctrl);
  if (mods.shift && shifted) return Key(shifted);
  return Key(plain);
}

KeyEvent CtrlCharacter(uint32_t c) {
  // Folding the case matches both a reported 'c' and the 'C' that ControlByte makes from 0x03.
  switch (Capital(c)) {
    case 'C':
      return kBreakEvent;
    case 'Q':
      return Key(keys::kCtrlEsc);  // Ctrl-Esc rarely reaches a program
    case 'J':
      return Key(keys::kCtrlEnter);  // nor does Ctrl-Enter
    case '@':
    case '2':
      return Key(keys::Ctrl('2'));
    case '^':
    case '6':
      return Key(keys::Ctrl('6'));
    case '_':
    case '-':
      return Key(keys::Ctrl('-'));
    case '[':
    case '\\':
    case ']':
      return Key(keys::Ctrl(char(c)));
    default:
      break;
  }
  if (IsLetter(c)) return Key(keys::Ctrl(char(c)));
  // With no Ctrl code to give, the character comes out as typed: Ctrl-5 is '5'.
  return Key(KeyCode(c));
}

KeyEvent AltCharacter(uint32_t c) {
  if (IsLetter(c) || IsDigit(c) || c == '=') return Key(keys::Alt(char(c)));
  switch (c) {
    case '*':
      return Key(keys::kKeypadStar);
    case '-':
      return Key(keys::kKeypadMinus);
    case '+':
      return Key(keys::kKeypadPlus);
    default:
      // Here the Alt is lost: Alt-/ gives '/'.
      return Key(KeyCode(c));
  }
}

// kitty reports the keypad (and keys without text) by private-use codes.
std::optional<KeyEvent> KittyFunctional(uint32_t code, Modifiers mods) {
  constexpr uint32_t kKp0 = 57399, kKp9 = 57408;
  // The digits' codes are consecutive: 57404 is 5 past kKp0 and gives '5'. Modifiers are dropped.
  if (code >= kKp0 && code <= kKp9) return Key(KeyCode('0' + (code - kKp0)));
  switch (code) {
    case 57409:
      return Key('.');
    case 57410:
      return Key('/');
    case 57411:
      return Keypad(KeypadKey::kStar, mods);
    case 57412:
      return Keypad(KeypadKey::kMinus, mods);
    case 57413:
      return Keypad(KeypadKey::kPlus, mods);
    case 57414:
      return Keypad(KeypadKey::kEnter, mods);
    case 57415:
      return Key('=');
    case 57416:
      return Key(',');
    case 57417:
      return Named(NamedKey::kLeft, mods);
    case 57418:
      return Named(NamedKey::kRight, mods);
    case 57419:
      return Named(NamedKey::kUp, mods);
    case 57420:
      return Named(NamedKey::kDown, mods);
    case 57421:
      return Named(NamedKey::kPgUp, mods);
    case 57422:
      return Named(NamedKey::kPgDn, mods);
    case 57423:
      return Named(NamedKey::kHome, mods);
    case 57424:
      return Named(NamedKey::kEnd, mods);
    case 57425:
      return Named(NamedKey::kIns, mods);
    case 57426:
      return Named(NamedKey::kDel, mods);
    default:
      return std::nullopt;
  }
}

}  // namespace

Modifiers Modifiers::FromParameter(uint32_t m) {
  // The parameter is the bits plus one: 6 leaves 5, which is Shift and Ctrl. 0 counts as no
  // modifiers, since subtracting 1 from it would wrap round and set every bit.
  const uint32_t bits = m > 0 ? m - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

KeyEvent Named(NamedKey key, Modifiers mods) {
  // Shift changes nothing here, and Up, Down, Ins and Del ignore all modifiers.
  const bool ctrl = mods.ctrl;
  switch (key) {
    case NamedKey::kUp:
      return Key(keys::kUp);
    case NamedKey::kDown:
      return Key(keys::kDown);
    case NamedKey::kLeft:
      return Key(ctrl ? keys::kCtrlLeft : keys::kLeft);
    case NamedKey::kRight:
      return Key(ctrl ? keys::kCtrlRight : keys::kRight);
    case NamedKey::kHome:
      return Key(ctrl ? keys::kCtrlHome : keys::kHome);
    case NamedKey::kEnd:
      return Key(ctrl ? keys::kCtrlEnd : keys::kEnd);
    // Alt-PgUp and Alt-PgDn stand in for the Ctrl forms desktops often take.
    case NamedKey::kPgUp:
      return Key(ctrl || mods.alt ? keys::kCtrlPgUp : keys::kPgUp);
    case NamedKey::kPgDn:
      return Key(ctrl || mods.alt ? keys::kCtrlPgDn : keys::kPgDn);
    case NamedKey::kIns:
      return Key(keys::kIns);
    case NamedKey::kDel:
      return Key(keys::kDel);
  }
  return Key(keys::kNone);
}

KeyEvent Keypad(KeypadKey key, Modifiers mods) {
  switch (key) {
    case KeypadKey::kStar:
      return Key(keys::kKeypadStar);
    case KeypadKey::kMinus:
      return Variant(mods, keys::kKeypadMinus, keys::kShiftKeypadMinus, 0);
    case KeypadKey::kPlus:
      return Variant(mods, keys::kKeypadPlus, keys::kShiftKeypadPlus, 0);
    case KeypadKey::kEnter:
      return Variant(mods, keys::kEnter, keys::kShiftEnter, keys::kCtrlEnter);
  }
  return Key(keys::kNone);
}

std::optional<KeyEvent> Function(int n, Modifiers mods) {
  if (n < 1 || n > 12) return std::nullopt;
  // One modifier counts, Ctrl before Alt before Shift: Ctrl-Shift-F5 is Ctrl-F5.
  if (mods.ctrl) return Key(keys::CtrlF(n));
  if (mods.alt) return Key(keys::AltF(n));
  if (mods.shift) return Key(keys::ShiftF(n));
  return Key(keys::F(n));
}

std::optional<KeyEvent> Character(uint32_t code, Modifiers mods) {
  // Comes first so that a private-use code without a key ends as nullopt and never reaches the
  // code page lookup, which can beep.
  if (code >= 0xE000 && code <= 0xF8FF) return KittyFunctional(code, mods);
  // These keys are taken before ControlByte, which is given no modifiers and would turn
  // Shift-Enter into Enter.
  switch (code) {
    case 27:
      return Variant(mods, keys::kEsc, keys::kShiftEsc, keys::kCtrlEsc);
    case 13:
      return Variant(mods, keys::kEnter, keys::kShiftEnter, keys::kCtrlEnter);
    case 8:
    case 127:
      return Variant(mods, keys::kBackspace, keys::kShiftBackspace, keys::kCtrlBackspace);
    case 9:
      return Variant(mods, keys::kTab, keys::kShiftTab, 0);
    case 32:
      return Variant(mods, ' ', keys::kShiftSpace, keys::kCtrlSpace);
    default:
      break;
  }
  if (code < 0x20) return ControlByte(uint8_t(code));
  if (code < 0x80) {
    if (mods.ctrl) return CtrlCharacter(code);
    if (mods.alt) return AltCharacter(code);
    // Shift alters letters only: 'a' becomes 'A', but '1' stays '1'.
    return Key(KeyCode(mods.shift ? Capital(code) : code));
  }
  // From 0x80 up the modifiers are ignored.
  if (std::optional<uint8_t> byte = UnicodeToCp437(char32_t(code))) return Key(*byte);
  return kBeepEvent;
}

KeyEvent ControlByte(uint8_t b) {
  // These bytes must be caught before the sum below, which would make 0x08 Ctrl-H and 0x0D Ctrl-M.
  switch (b) {
    case 0x00:
      return Key(keys::kCtrlSpace);
    case 0x08:
    case 0x7F:
      return Key(keys::kBackspace);
    case 0x09:
      return Key(keys::kTab);
    case 0x0D:
      return Key(keys::kEnter);
    case 0x1B:
      return Key(keys::kEsc);
    default:
      break;
  }
  // Adding 0x40 gives the character typed with Ctrl: 0x03 becomes 'C', hence a break, and 0x0A
  // becomes 'J', hence Ctrl-Enter.
  if (b <= 0x1F) return CtrlCharacter(uint32_t(b) + 0x40);
  return Key(b);
}

}  // namespace lenslog
