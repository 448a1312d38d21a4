// What a key with its modifiers means as a key code: the rules shared by
// every way a terminal reports a key (plain bytes, ESC + key, CSI forms,
// modifyOtherKeys, kitty).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/key_event.h"

namespace lenslog {

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  // From the 1 + bits parameter of the escape sequences (shift 1, alt 2,
  // ctrl 4; super, hyper, meta and the lock bits 64 and 128 ignored).
  static Modifiers FromParameter(uint32_t m);
};

enum class NamedKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel };
enum class KeypadKey { kStar, kMinus, kPlus, kEnter };

KeyEvent Named(NamedKey key, Modifiers mods);
KeyEvent Keypad(KeypadKey key, Modifiers mods);
// F1..F12; nullopt for other numbers.
std::optional<KeyEvent> Function(int n, Modifiers mods);
// A key given by its Unicode code (as CSI u and modifyOtherKeys give it,
// kitty's private-use codes for the keypad included) with its modifiers;
// nullopt for keys the program has no code for (lock keys, F13 and up).
std::optional<KeyEvent> Character(uint32_t code, Modifiers mods);
// A control byte (0x00-0x1F, 0x7F) as a terminal sends it alone.
KeyEvent ControlByte(uint8_t b);

}  // namespace lenslog
