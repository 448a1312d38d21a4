// Putting the terminal back on every way out. The terminal session arms it
// with the saved terminal modes and the bytes that enter its own modes; from
// then on the normal end, std::exit from anywhere (atexit), an uncaught
// exception (std::set_terminate) and the signals SIGTERM, SIGHUP, SIGQUIT,
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT all restore it; the handlers
// use write(2) and tcsetattr only, then the signal is raised again with its
// default action. SIGTSTP leaves the terminal's modes before stopping and
// enters them again on SIGCONT. SIGINT raises the Ctrl-Break flag. SIGWINCH
// and SIGCONT are noted for the session to redraw.
#pragma once

#include <termios.h>

#include <string_view>

namespace lenslog {

// The bytes that undo every mode the session sets: end of a synchronised
// update, kitty keyboard mode popped, modifyOtherKeys off, numeric keypad,
// auto-wrap on, cursor shown in its default shape, bracketed paste off, the
// main screen back, colours reset.
inline constexpr std::string_view kTerminalReset =
    "\x1b[?2026l\x1b[<u\x1b[>4;0m\x1b>\x1b[?7h\x1b[?25h\x1b[0 q\x1b[?2004l\x1b[?1049l\x1b[0m";

// Arms the restore for terminal `fd`: `saved` is what to put back, `raw`
// and `enter` what the session set up (for the return after SIGCONT).
// Installs the handlers the first time. REQUIRES: enter.size() < 256.
void ArmTerminalRestore(int fd, const termios& saved, const termios& raw, std::string_view enter);
// Replaces the enter bytes (after the keyboard protocol has been chosen).
void SetTerminalEnterBytes(std::string_view enter);
// Puts the terminal back now if it is in the session's modes; idempotent.
void RestoreTerminal();
// Puts the terminal back and disarms: later signals and exits leave it be.
void DisarmTerminalRestore();

// Whether the window was resized / the program continued after a stop since
// the last call; each call clears its flag.
bool TakeTerminalResized();
bool TakeTerminalContinued();

}  // namespace lenslog
