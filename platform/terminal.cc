/*
 * Runs a raw-mode terminal as keyboard, display and bell at once. Open saves the mode, switches to
 * raw, arms the restore and, on capable terminals, probes for a key protocol; Install registers
 * the object, and the destructor unregisters it and disarms the restore. Poll drives the rest: it
 * takes resize and continue flags, returns a queued key if there is one, and otherwise draws the
 * frame and waits in Input, whose bytes go through the decoder to Dispatch and into the queue.
 * While the terminal is too small, keys are refused and frames held back.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/ctrl_break.h"
#include "platform/terminal_restore.h"
#include "platform/video.h"

namespace lenslog {
namespace {

// Marks a Ctrl-Break among the queued keys, so it keeps its place.
constexpr KeyCode kBreakMark = 0xFFFF;
constexpr int kProbeMs = 200;
constexpr uint64_t kSmallBellMs = 1000;

termios RawMode(termios t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~tcflag_t(OPOST);
  // Without ISIG, Ctrl-C and Ctrl-Z raise no signal but arrive as input bytes, for the decoder and
  // Dispatch to act on.
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

uint64_t NowMs() {
  return CurrentClock().MonotonicMs();
}

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::Open(const TerminalSettings& settings) {
  return Open(settings, STDIN_FILENO, STDOUT_FILENO);
}

Result<std::unique_ptr<Terminal>> Terminal::Open(const TerminalSettings& settings, int in,
                                                 int out) {
  termios saved;
  if (!::isatty(in) || !::isatty(out) || ::tcgetattr(in, &saved) != 0)
    return Status::Error(ErrorCode::kInvalidHandle, ENOTTY);
  const termios raw = RawMode(saved);
  if (::tcsetattr(in, TCSANOW, &raw) != 0) return Status::Error(ErrorCode::kInvalidHandle, errno);
  const std::string enter = TerminalEnterBytes(KeyboardProtocol::kLegacy, settings.plain_vt);
  // Armed before the enter bytes go out, so the terminal is not changed by them while nothing
  // stands ready to undo it.
  ArmTerminalRestore(out, saved, raw, enter, TerminalResetBytes(settings.plain_vt));
  std::unique_ptr<Terminal> terminal(new Terminal(in, out, settings));
  terminal->Write(enter);
  if (!settings.linux_console && !settings.plain_vt) terminal->ChooseProtocol();
  terminal->MeasureSize();
  return terminal;
}

std::unique_ptr<Terminal> Terminal::OpenOrSayWhy(const char* program,
                                                 const TerminalSettings& settings) {
  if (!settings.unusable.empty()) {
    std::fprintf(stderr, "%s\n", settings.unusable.c_str());
    return nullptr;
  }
  Result<std::unique_ptr<Terminal>> terminal = Open(settings);
  if (!terminal.ok()) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
    return nullptr;
  }
  return std::move(*terminal);
}

Terminal::Terminal(int in_fd, int out_fd, const TerminalSettings& settings)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      decoder_(settings.keys),
      renderer_(settings.renderer) {}

Terminal::~Terminal() {
  // A terminal that was never installed must not unregister another one.
  if (installed_) {
    SetKeyboard(nullptr);
    SetDisplay(nullptr);
    SetBell(nullptr);
  }
  DisarmTerminalRestore();
}

void Terminal::Install() {
  SetKeyboard(this);
  SetDisplay(this);
  SetBell(this);
  installed_ = true;
}

// Asks for the kitty protocol's flags and for a 24-bit colour, fenced by the
// device attributes that every terminal answers; a terminal that answers
// neither within the probe time gets modifyOtherKeys, which terminals that
// lack it ignore.
void Terminal::ChooseProtocol() {
  Write(kTerminalQuery);
  const uint64_t end = NowMs() + kProbeMs;
  // Keys typed during the probe are queued like others. The loop ends at the device reply or after
  // 200 ms.
  for (uint64_t now = NowMs(); !device_answered_ && now < end; now = NowMs()) Input(int(end - now));
  protocol_ = kitty_answered_ ? KeyboardProtocol::kKitty : KeyboardProtocol::kModifyOtherKeys;
  if (direct_colour_answered_) renderer_.UseTrueColour();
  const std::string enter = TerminalEnterBytes(protocol_);
  SetTerminalEnterBytes(enter);
  // Open has already sent the legacy bytes. Cutting by length relies on each protocol's enter
  // bytes beginning with exactly those.
  Write(enter.substr(TerminalEnterBytes(KeyboardProtocol::kLegacy).size()));
}

void Terminal::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; SIGHUP ends the program
    bytes.remove_prefix(std::size_t(n));
  }
}

void Terminal::MeasureSize() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    size.ws_col = kCols;  // a terminal that does not tell is taken as large enough
    size.ws_row = kRows;
  }
  too_small_ = size.ws_col < kCols || size.ws_row < kRows;
  // A resize or a stop may have disturbed the picture, so it is redrawn even when the size still
  // fits.
  renderer_.Invalidate();
  if (too_small_) {
    Write(renderer_.Notice(TooSmallNotice(size.ws_col, size.ws_row)));
    DropTypeAhead();
  }
}

void Terminal::DropTypeAhead() {
  // Keys typed before the shrink were meant for a screen no longer visible; a break is kept for
  // later.
  std::erase_if(queue_, [](KeyCode k) { return k != kBreakMark; });
}

void Terminal::RefuseUnseenKey() {
  const uint64_t now = NowMs();
  // Held keys would ring without pause: after a bell at 0, keys at 400 and 999 are silent and one
  // at 1000 rings.
  if (small_bell_at_ms_ && now - *small_bell_at_ms_ < kSmallBellMs) return;
  small_bell_at_ms_ = now;
  Beep();
}

void Terminal::TakeSignals() {
  if (TakeTerminalResized()) MeasureSize();
  if (TakeTerminalContinued()) MeasureSize();
}

void Terminal::Present() {
  if (blanked_ || too_small_) return;
  Write(renderer_.Frame(Video()));
}

// Switching the picture back on writes nothing here; the next Present draws the whole frame.
void Terminal::SetBlanked(bool blanked) {
  if (blanked == blanked_) return;
  blanked_ = blanked;
  if (blanked)
    Write(renderer_.Blank());
  else
    renderer_.Invalidate();
}

void Terminal::Beep() {
  Write("\a");
}

void Terminal::Tone(int, int ticks) {
  Write("\a");
  // Widened to 64 bits before the multiplication; negative ticks sleep for 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(int64_t(std::max(ticks, 0)) * kTickMs));
}

// While the terminal is too small nothing is taken, not even a break: its
// prompt comes when it can be seen.
KeyCode Terminal::FrontKey() {
  if (too_small_) return keys::kNone;
  while (!queue_.empty() && queue_.front() == kBreakMark) {
    queue_.pop_front();
    RaiseBreak();  // the hook may read keys itself
    // Reads inside the hook may have noticed a shrink.
    if (too_small_) return keys::kNone;
  }
  if (queue_.empty()) return keys::kNone;
  return queue_.front();
}

KeyCode Terminal::Poll(int ms) {
  const uint64_t end = NowMs() + uint64_t(std::max(ms, 0));
  for (;;) {
    TakeSignals();
    // A waiting key skips the drawing, so type-ahead is worked off without a frame for each key.
    if (KeyCode key = FrontKey(); key != keys::kNone) return key;
    Present();
    const uint64_t now = NowMs();
    uint64_t wait = end > now ? end - now : 0;
    // An unfinished escape sequence shortens the wait: with 500 ms left and its deadline 50 ms
    // away, Input waits 50, times the sequence out, and the loop goes on.
    if (decoder_.Pending())
      wait = std::min(wait, decoder_.Deadline() > now ? decoder_.Deadline() - now : 0);
    Input(int(wait));
    if (KeyCode key = FrontKey(); key != keys::kNone) return key;
    // Tested last, so Poll(0) with no key queued still draws and looks at the input once.
    if (NowMs() >= end) return keys::kNone;
  }
}

void Terminal::Pop() {
  if (!queue_.empty()) queue_.pop_front();
}

void Terminal::Input(int ms) {
  std::vector<KeyEvent> events;
  pollfd p{in_fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, ms);
  // A signal makes poll return -1; nothing is read, and a later round of Poll takes the flags.
  if (ready > 0) {
    char buffer[4096];
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      TakeSignals();  // a shrink that came before these bytes refuses them
      decoder_.SetNumLock(NumLock());
      decoder_.Feed(std::string_view(buffer, std::size_t(n)), NowMs(), events);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ::raise(SIGHUP);  // the terminal has gone
    }
  }
  if (decoder_.Pending() && NowMs() >= decoder_.Deadline()) decoder_.Timeout(events);
  for (const KeyEvent& e : events) Dispatch(e);
}

void Terminal::Dispatch(const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::kKey:
      // Acts at once, ahead of keys still queued, and also while the terminal is too small.
      if (event.key == keys::Ctrl('Z')) {
        SuspendProgram();  // back here once continued; the next wait redraws
      } else if (too_small_) {
        RefuseUnseenKey();
      } else {
        queue_.push_back(event.key);
      }
      break;
    case KeyEvent::kBreak:
      queue_.push_back(kBreakMark);
      break;
    case KeyEvent::kBeep:
      if (too_small_)
        RefuseUnseenKey();
      else
        Beep();
      break;
    case KeyEvent::kDirectColourReply:
      direct_colour_answered_ = true;
      break;
    case KeyEvent::kKittyReply:
      kitty_answered_ = true;
      break;
    case KeyEvent::kDeviceReply:
      device_answered_ = true;
      break;
  }
}

}  // namespace lenslog
