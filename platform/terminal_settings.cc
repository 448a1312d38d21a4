/*
 * Turns environment variables into the settings a terminal session starts with, and builds the
 * byte strings that enter and leave its modes. ChooseTerminalSettings reads the variables through
 * a callback, and TerminalSettingsFromEnvironment hands it std::getenv. The enter and reset
 * strings must be built with the same plain_vt, since each mode switched on needs its counterpart
 * in the reset.
 */
#include "platform/terminal_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace lenslog {
namespace {

bool LocaleIsUtf8(const std::function<const char*(const char*)>& env) {
  // The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=en_US.UTF-8
  // the answer is false, and LANG is not looked at.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = env(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

// ESCDELAY as a count of milliseconds; anything else keeps the default.
int EscDelay(const char* value, int fallback) {
  // The first character must be a digit, so "-5" and " 50" keep the fallback, while "50ms" gives
  // 50. The clamp is done on the long, before the narrowing to int: "5000" gives 1000.
  if (value == nullptr || *value < '0' || *value > '9') return fallback;
  const long ms = std::strtol(value, nullptr, 10);
  return int(std::clamp(ms, 0L, 1000L));
}

}  // namespace

TerminalSettings ChooseTerminalSettings(const std::function<const char*(const char*)>& env,
                                        bool ascii_asked) {
  TerminalSettings settings;
  const char* term = env("TERM");
  settings.renderer = ChooseRendererOptions(term, env("COLORTERM"), env("NO_COLOR"),
                                            LocaleIsUtf8(env), ascii_asked);
  // A string_view must not be made from a null pointer.
  const std::string_view term_name = term ? term : "";
  settings.linux_console = term_name.substr(0, 5) == "linux";
  settings.plain_vt = IsPlainVt(term_name);
  if (term_name.empty() || term_name == "dumb") settings.unusable = UnusableTerminalMessage(term);
  settings.keys.linux_console = settings.linux_console;
  settings.keys.esc_timeout_ms = EscDelay(env("ESCDELAY"), settings.keys.esc_timeout_ms);
  return settings;
}

TerminalSettings TerminalSettingsFromEnvironment(bool ascii_asked) {
  return ChooseTerminalSettings([](const char* name) { return std::getenv(name); }, ascii_asked);
}

std::string TerminalEnterBytes(KeyboardProtocol protocol, bool plain_vt) {
  std::string bytes = "\x1b[?1049h\x1b[?7l\x1b=";
  if (!plain_vt) bytes += "\x1b[?2004h";
  switch (protocol) {
    case KeyboardProtocol::kLegacy:
      break;
    case KeyboardProtocol::kModifyOtherKeys:
      bytes += "\x1b[>4;2m";
      break;
    case KeyboardProtocol::kKitty:
      bytes += "\x1b[>29u";  // 1 + 4 + 8 + 16
      break;
  }
  return bytes;
}

// modifyOtherKeys goes back to the terminal's own setting (CSI > 4 m), not
// off: a user may keep it on.
std::string_view TerminalResetBytes(bool plain_vt) {
  if (plain_vt) return "\x1b>\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[0m";
  // Kitty's flags are kept apart for the main and the alternate screen, so they are popped (CSI <
  // u) before ?1049l leaves the screen they were pushed on.
  return "\x1b[?2026l\x1b[<u\x1b[>4m\x1b>\x1b[?7h\x1b[?25h\x1b[0 q\x1b[?2004l\x1b[?1049l\x1b[0m";
}

std::string UnusableTerminalMessage(const char* term) {
  const std::string which = term && *term ? "TERM=" + std::string(term) : "TERM is not set";
  return "Lenslog needs a terminal that can move the cursor (" + which + ")";
}

std::string TooSmallNotice(int cols, int rows) {
  return "Lenslog needs 80 x 25, this terminal is " + std::to_string(cols) + " x " +
         std::to_string(rows);
}

}  // namespace lenslog
