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
};

// `env` answers an environment variable's value, nullptr when unset.
// Reads TERM, COLORTERM, NO_COLOR, ESCDELAY (milliseconds, at most 1000)
// and the locale (LC_ALL, then LC_CTYPE, then LANG: UTF-8 or not).
TerminalSettings ChooseTerminalSettings(const std::function<const char*(const char*)>& env,
                                        bool ascii_asked);
// The same from the program's environment.
TerminalSettings TerminalSettingsFromEnvironment(bool ascii_asked);

// The bytes that put the terminal into the program's modes: the alternate
// screen, no auto-wrap, the application keypad, bracketed paste, then the
// keyboard protocol.
std::string TerminalEnterBytes(KeyboardProtocol protocol);
// Asks whether the terminal speaks the kitty protocol; the device
// attributes asked after it fence the answer.
inline constexpr std::string_view kKeyboardProtocolQuery = "\x1b[?u\x1b[c";

// The notice shown instead of the screen on a terminal that is too small.
std::string TooSmallNotice(int cols, int rows);

}  // namespace lenslog
