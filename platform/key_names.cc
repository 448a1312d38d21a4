/*
 * Gives a key code its readable name as UTF-8 text. KeyName tries the ranges in turn: characters,
 * the table of named keys, Ctrl and Alt with a character, then function keys. A code that fits
 * none still gets a name, made from its number.
 */
#include "platform/key_names.h"

#include <array>
#include <string_view>

#include "base/cp437.h"

namespace lenslog {
namespace {

// The named keys from keys::kEsc (256) on.
constexpr std::array<std::string_view, 35> kNamed = {
    "Esc",
    "Enter",
    "Backspace",
    "Tab",
    "Keypad *",
    "Home",
    "Up",
    "PgUp",
    "Keypad -",
    "Left",
    "Right",
    "Keypad +",
    "End",
    "Down",
    "PgDn",
    "Ins",
    "Del",
    "Shift-Esc",
    "Shift-Enter",
    "Shift-Backspace",
    "Shift-Tab",
    "Shift-Keypad -",
    "Shift-Keypad +",
    "Ctrl-Esc",
    "Ctrl-Enter",
    "Ctrl-Backspace",
    "Ctrl-PrtSc",
    "Ctrl-Home",
    "Ctrl-PgUp",
    "Ctrl-Left",
    "Ctrl-Right",
    "Ctrl-End",
    "Ctrl-PgDn",
    "Shift-Space",
    "Ctrl-Space",
};
// Ties the table's length to the range of codes KeyName looks up in it. The order is not checked:
// the entry at index 3 must be the name of kEsc + 3.
static_assert(keys::kEsc + kNamed.size() - 1 == keys::kCtrlSpace);

std::string WithPrefix(std::string_view prefix, KeyCode base, KeyCode key) {
  return std::string(prefix) + char(key - base);
}

std::string FunctionName(std::string_view prefix, int n) {
  return std::string(prefix) + "F" + std::to_string(n);
}

}  // namespace

std::string KeyName(KeyCode key) {
  if (keys::IsCharacter(key)) return Cp437ToUtf8(std::string(1, char(key)));
  if (key >= keys::kEsc && key <= keys::kCtrlSpace) return std::string(kNamed[key - keys::kEsc]);
  const int low = key & 0xFF;
  // The low nine bits hold the function key's number, and the bits above them select the prefix.
  const int n = key & 0x1FF;
  // Control characters and the space are left out, so the name ends in a visible character.
  if (key > keys::kCtrlBase && key < keys::kCtrlBase + 0x80 && low > 0x20)
    return WithPrefix("Ctrl-", keys::kCtrlBase, key);
  if (key > keys::kAltBase && key < keys::kAltBase + 0x80 && low > 0x20)
    return WithPrefix("Alt-", keys::kAltBase, key);
  if (n >= 1 && n <= 12) {
    switch (key & ~0x1FF) {
      case keys::kFunctionBase:
        return FunctionName("", n);
      case keys::kCtrlFunctionBase:
        return FunctionName("Ctrl-", n);
      case keys::kAltFunctionBase:
        return FunctionName("Alt-", n);
      case keys::kShiftFunctionBase:
        return FunctionName("Shift-", n);
      default:
        break;
    }
  }
  return "key " + std::to_string(key);
}

}  // namespace lenslog
