// The program: Lenslog runs on the data files of the current directory.
//
// The run time is prepared first (the command line, the options file); then
// the terminal session takes over the terminal, the run-time windows are
// put in place and the program body runs. The terminal is given back on
// every way out: the normal end, a quit from a prompt, a halt, a signal.

#include "app/program.h"
#include "app/startup.h"
#include "base/end_reason.h"
#include "platform/ctrl_break.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "screen/entry.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

// Ctrl-C at the keyboard runs the break hook at once; a SIGINT only raises
// the flag, so a wait for a key looks at it once a tick.
void ShowBreakWhileWaiting() {
  if (BreakPending()) RaiseBreak();
}

int Run(const RunTimeSettings& settings) {
  std::unique_ptr<Terminal> terminal = Terminal::OpenOrSayWhy(
      "lenslog", TerminalSettingsFromEnvironment(settings.command_line.ascii));
  if (!terminal) return 1;
  terminal->Install();
  terminal->SetIdleHook(ShowBreakWhileWaiting);
  InstallRuntimeWindows();
  SetBreakHook(BreakCheck);
  SetBlankOutMinutes(settings.blank_out_minutes);
  ProgramBody();
  SetEndReason(ErrorCode::kNormalEnd);
  return 0;
}

}  // namespace
}  // namespace lenslog

int main(int argc, char** argv) {
  const lenslog::RunTimeSettings settings = lenslog::PrepareRunTime(argc, argv);
  return lenslog::Run(settings);
}
