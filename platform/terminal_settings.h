// What the environment says about the terminal, read once at start.
#pragma once

#include <functional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace lenslog {

enum class KeyboardProtocol { kLegacy, kModifyOtherKeys, kKitty };

struct TerminalSettings {
  RendererOptions renderer;
  KeyDecoder::Options keys;
  // TERM=linux: the console's own keys; no keyboard protocol is asked for.
  bool linux_console = false;
  // TERM=vt100, vt102 or vt220: nothing asked of the terminal, no
  // bracketed paste.
  bool plain_vt = false;
  // Empty when the terminal can show the screen; else why not (TERM=dumb
  // or unset), to be said before the terminal is touched.
  std::string unusable;
};

// `env` answers an environment variable's value, nullptr when unset.
// Reads TERM, COLORTERM, NO_COLOR, ESCDELAY (milliseconds, at most 1000)
// and the locale (LC_ALL, then LC_CTYPE, then LANG: UTF-8 or not). A TERM
// this does not know is taken as xterm-compatible.
TerminalSettings ChooseTerminalSettings(const std::function<const char*(const char*)>& env,
                                        bool ascii_asked);
// The same from the program's environment.
TerminalSettings TerminalSettingsFromEnvironment(bool ascii_asked);

// The bytes that put the terminal into the program's modes: the alternate
// screen, no auto-wrap, the application keypad, bracketed paste (not on a
// plain VT), then the keyboard protocol: kitty's flags for disambiguated
// keys, the shifted key, every key (the keypad's included) as an escape
// code and the text it types; or modifyOtherKeys 2.
std::string TerminalEnterBytes(KeyboardProtocol protocol, bool plain_vt = false);
// The bytes that undo them, and every other mode the session may set.
std::string_view TerminalResetBytes(bool plain_vt);
// Asks whether the terminal speaks the kitty protocol and whether it keeps a
// 24-bit colour (a background set, then asked for with DECRQSS); the device
// attributes asked last fence the answers.
inline constexpr std::string_view kTerminalQuery =
    "\x1b[?u\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";

// What a terminal that cannot move the cursor is told, by its TERM (null
// when unset).
std::string UnusableTerminalMessage(const char* term);

// The notice shown instead of the screen on a terminal that is too small.
std::string TooSmallNotice(int cols, int rows);

}  // namespace lenslog
