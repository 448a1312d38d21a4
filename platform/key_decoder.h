// The key decoder: the bytes a terminal sends, in, key codes out. A pure
// state machine (ECMA-48 escape sequences, UTF-8, bracketed paste), so it is
// tested from tables of byte strings without a terminal.
//
// Understood: the legacy forms (CSI n ~ and CSI letter with ;modifier, SS3
// with and without a modifier, the Linux console's CSI [ A-E), the rxvt
// family's (ESC before a sequence is Alt when both come at once; CSI n ^,
// n @ and n $ are the key
// with Ctrl, Ctrl-Shift and Shift; SS3 a-d the Ctrl-arrows, CSI a-d the
// Shift-arrows), xterm's modifyOtherKeys (CSI 27;m;c ~), the kitty and tmux
// CSI c;m u forms (the shifted key used when one is given, Caps Lock applied
// to letters, the other lock bits ignored), ESC + key as Alt, bracketed
// paste (given as typed characters) and UTF-8 text (mapped back to code
// page 437; a character the code page lacks gives a beep, not a key; a
// paste beeps once however many it holds). A
// sequence it does not know is swallowed whole; half a sequence never comes
// out as characters.
//
// The application keypad's SS3 p-y and n are the keypad's navigation keys
// (Ins End Down PgDn Left - Right Home Up PgUp, Del) while NumLock is off,
// its digits and point while it is on: most terminals send the same bytes
// for both.
//
// Esc alone cannot be told from the start of a sequence by its byte: the
// decoder holds it back until the next byte or a time-out. The caller asks
// Pending() and Deadline(), and calls Timeout() when the deadline has passed.
//
// Keys no terminal can send have stand-ins: Ctrl-Q is Ctrl-Esc, Ctrl-J (LF)
// is Ctrl-Enter, Alt-PgUp / Alt-PgDn are Ctrl-PgUp / Ctrl-PgDn, Alt-* Alt--
// Alt-+ are the keypad's * - +. Ctrl-C is Ctrl-Break.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_event.h"
#include "platform/key_map.h"

namespace lenslog {

class KeyDecoder {
 public:
  struct Options {
    int esc_timeout_ms = 50;        // Esc alone (ESCDELAY)
    int sequence_timeout_ms = 300;  // the rest of a sequence once ESC [ or ESC O came
    int paste_timeout_ms = 1000;    // a paste whose end marker never comes
    bool linux_console =
        false;  // SS3 Q R S l are the keypad's / * - +; CSI 25~ .. 34~ Shift-F1 .. F8
    bool num_lock = false;  // the keypad's SS3 p-y and n are digits, not navigation keys
  };

  KeyDecoder() = default;
  explicit KeyDecoder(Options options) : options_(options) {}

  // Whether the keypad's SS3 keys are digits (NumLock on) or navigation keys.
  void SetNumLock(bool on) { options_.num_lock = on; }

  // Decodes bytes that arrived at `now_ms`; appends what they complete.
  void Feed(std::string_view bytes, uint64_t now_ms, std::vector<KeyEvent>& out);
  // Whether bytes are held back for what may follow.
  bool Pending() const { return state_ != State::kGround; }
  // When the held-back bytes time out. REQUIRES: Pending().
  uint64_t Deadline() const;
  // Settles the held-back bytes as they stand: ESC alone is Esc, ESC O is
  // Alt-O, ESC P Alt-P, half a sequence is swallowed, half a UTF-8
  // character beeps, an open paste ends.
  void Timeout(std::vector<KeyEvent>& out);

 private:
  enum class State {
    kGround, kUtf8, kEsc, kCsi, kCsiIgnore, kSs3, kLinuxFunction, kDcs, kPaste
  };
  static constexpr int kMaxParams = 8;
  static constexpr int kMaxSubParams = 3;
  static constexpr int kMaxSequenceBytes = 64;

  void Byte(uint8_t b, std::vector<KeyEvent>& out);
  void Ground(uint8_t b, std::vector<KeyEvent>& out);
  void Utf8Byte(uint8_t b, std::vector<KeyEvent>& out);
  void EscByte(uint8_t b, std::vector<KeyEvent>& out);
  void CsiByte(uint8_t b, std::vector<KeyEvent>& out);
  void Ss3Byte(uint8_t b, std::vector<KeyEvent>& out);
  void DcsByte(uint8_t b, std::vector<KeyEvent>& out);
  void PasteByte(uint8_t b, std::vector<KeyEvent>& out);
  // A byte that cannot continue the sequence under way: the sequence is
  // dropped and the byte starts afresh.
  void Abandon(uint8_t b, std::vector<KeyEvent>& out);
  void StartSequence(State state);
  void Parameter(uint8_t b);
  int Param(int i, int fallback) const;
  void DispatchCsi(uint8_t final, std::vector<KeyEvent>& out);
  void DispatchSs3(uint8_t final, std::vector<KeyEvent>& out);
  void DispatchCsiU(Modifiers mods, std::vector<KeyEvent>& out);
  // ESC P that turned out to be no terminal's reply: Alt-P and the bytes
  // after it, afresh.
  void DropDcs(std::vector<KeyEvent>& out);
  void FlushPaste(bool all, std::vector<KeyEvent>& out);

  Options options_;
  State state_ = State::kGround;
  uint64_t now_ms_ = 0;
  uint64_t esc_at_ms_ = 0;   // when the ESC of the sequence under way came
  uint64_t last_at_ms_ = 0;  // when the last byte came
  bool esc_esc_ = false;       // ESC ESC came: Alt for a sequence that follows
  bool sequence_alt_ = false;  // the sequence under way came after ESC ESC
  bool utf8_after_esc_ = false;
  std::string utf8_;  // the bytes of a UTF-8 character so far
  // The sequence under way: a private marker, intermediates, parameters.
  uint8_t marker_ = 0;
  bool intermediate_ = false;
  int sequence_bytes_ = 0;
  int param_count_ = 0;
  int sub_index_ = 0;
  std::array<std::array<uint32_t, kMaxSubParams>, kMaxParams> params_{};
  std::array<std::array<bool, kMaxSubParams>, kMaxParams> given_{};
  std::string dcs_;  // the device control string so far, after ESC P
  bool dcs_esc_ = false;
  std::string paste_;  // pasted bytes not yet given out
  bool paste_after_cr_ = false;
  bool paste_beeped_ = false;  // a paste beeps once for all it cannot type
};

}  // namespace lenslog
