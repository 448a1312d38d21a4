// Putting the terminal back on every way out. The terminal session arms it
// with the saved terminal modes and the bytes that enter its own modes; from
// then on the normal end, std::exit from anywhere (atexit), an uncaught
// exception (std::set_terminate) and the signals SIGTERM, SIGHUP, SIGQUIT,
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT all restore it; the handlers
// use write(2) and tcsetattr only (and, for a print command still running,
// kill and waitpid to end it), then the signal is raised again with its
// default action. SIGTSTP (from the shell, or SuspendProgram for Ctrl-Z)
// leaves the terminal's modes before stopping and enters them again on
// SIGCONT, or at once where the system does not stop the program (an
// orphaned process group). SIGINT raises the Ctrl-Break flag. SIGWINCH and
// SIGCONT are noted for the session to redraw.
#pragma once

#include <termios.h>

#include <string_view>

namespace lenslog {

// Arms the restore for terminal `fd`: `saved` and `reset` are what puts it
// back, `raw` and `enter` what the session set up (for the return after
// SIGCONT). Installs the handlers the first time. REQUIRES: enter and reset
// shorter than 256 bytes.
void ArmTerminalRestore(int fd, const termios& saved, const termios& raw, std::string_view enter,
                        std::string_view reset);
// Replaces the enter bytes (after the keyboard protocol has been chosen).
void SetTerminalEnterBytes(std::string_view enter);
// Puts the terminal back now if it is in the session's modes; idempotent.
void RestoreTerminal();
// Puts the terminal back and disarms: later signals and exits leave it be.
void DisarmTerminalRestore();
// Ctrl-Z: puts the terminal back and stops the program as SIGTSTP does;
// returns once it is continued, the terminal set up again.
void SuspendProgram();

// Whether the window was resized / the program continued after a stop since
// the last call; each call clears its flag.
bool TakeTerminalResized();
bool TakeTerminalContinued();

}  // namespace lenslog
