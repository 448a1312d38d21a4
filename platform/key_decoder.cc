/*
 * Turns the bytes a terminal sends into key events, one byte at a time. Feed passes each byte to
 * Byte, which hands it to the handler of the current state; the state outlives the call, so a
 * sequence may arrive in pieces. Parameters gather in params_ and given_ until a final byte sends
 * them through DispatchCsi or DispatchSs3 to the key tables. Timeout settles what was left
 * unfinished, and Deadline gives the time for it. A control byte or a byte of 0x80 and up that
 * breaks into a CSI or SS3 sequence drops it and is read afresh.
 */
#include "platform/key_decoder.h"

#include "base/cp437.h"

namespace lenslog {
namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr uint32_t kParamLimit = 0x110000;  // past every Unicode code

bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool IsControl(uint8_t b) {
  return b < 0x20 || b == 0x7F;
}

void Emit(std::optional<KeyEvent> e, std::vector<KeyEvent>& out) {
  if (e) out.push_back(*e);
}

// The legacy CSI n ~ keys.
std::optional<KeyEvent> TildeKey(uint32_t n, Modifiers mods) {
  // The numbering has gaps at 16 and 22, so the amount taken off grows by one after each: 15 gives
  // F5, 17 gives F6, 21 gives F10 and 23 gives F11.
  switch (n) {
    case 1:
    case 7:
      return Named(NamedKey::kHome, mods);
    case 2:
      return Named(NamedKey::kIns, mods);
    case 3:
      return Named(NamedKey::kDel, mods);
    case 4:
    case 8:
      return Named(NamedKey::kEnd, mods);
    case 5:
      return Named(NamedKey::kPgUp, mods);
    case 6:
      return Named(NamedKey::kPgDn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Function(int(n) - 10, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Function(int(n) - 11, mods);
    case 23:
    case 24:
      return Function(int(n) - 12, mods);
    default:
      return std::nullopt;
  }
}

// The final letters shared by CSI and SS3: cursor keys, Home, End, F1-F4;
// rxvt's lower-case arrows (Shift after CSI, Ctrl after SS3).
std::optional<KeyEvent> LetterKey(uint8_t final, Modifiers mods) {
  switch (final) {
    case 'a':
      return Named(NamedKey::kUp, mods);
    case 'b':
      return Named(NamedKey::kDown, mods);
    case 'c':
      return Named(NamedKey::kRight, mods);
    case 'd':
      return Named(NamedKey::kLeft, mods);
    case 'A':
      return Named(NamedKey::kUp, mods);
    case 'B':
      return Named(NamedKey::kDown, mods);
    case 'C':
      return Named(NamedKey::kRight, mods);
    case 'D':
      return Named(NamedKey::kLeft, mods);
    case 'H':
      return Named(NamedKey::kHome, mods);
    case 'F':
      return Named(NamedKey::kEnd, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Function(final - 'P' + 1, mods);
    default:
      return std::nullopt;
  }
}

// The Linux console sends Shift-F1 .. Shift-F8 as the VT220's F13 .. F20.
std::optional<KeyEvent> LinuxShiftedFunctionKey(uint32_t n) {
  // The place in the table is the function key less one, as the codes skip 27 and 30: 28 lies at
  // index 2 and gives Shift-F3.
  constexpr uint32_t kCodes[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (kCodes[i] == n) return Function(i + 1, {true, false, false});
  return std::nullopt;
}

// The application keypad's digits and point with NumLock off.
std::optional<KeyEvent> KeypadNavigationKey(uint8_t final, Modifiers mods) {
  constexpr std::optional<NamedKey> kByDigit[10] = {
      NamedKey::kIns,   NamedKey::kEnd, NamedKey::kDown, NamedKey::kPgDn, NamedKey::kLeft,
      std::nullopt,     NamedKey::kRight, NamedKey::kHome, NamedKey::kUp, NamedKey::kPgUp,
  };
  if (final == 'n') return Named(NamedKey::kDel, mods);
  if (final < 'p' || final > 'y') return std::nullopt;
  if (const std::optional<NamedKey> key = kByDigit[final - 'p']) return Named(*key, mods);
  // An event without a key, not nullopt: on nullopt Ss3KeypadKey would go on and type a 5.
  // DispatchSs3 drops the event.
  return KeyEvent{KeyEvent::kKey, keys::kNone};  // the keypad's middle key: nothing
}

// The application keypad's SS3 keys; the Linux console has its own.
std::optional<KeyEvent> Ss3KeypadKey(uint8_t final, Modifiers mods, bool linux_console,
                                     bool num_lock) {
  // These come first because the same letters mean other keys elsewhere: Q, R and S would be F2 to
  // F4 in LetterKey, and l a comma below.
  if (linux_console) {
    switch (final) {
      case 'Q':
        return KeyEvent{KeyEvent::kKey, '/'};
      case 'R':
        return Keypad(KeypadKey::kStar, mods);
      case 'S':
        return Keypad(KeypadKey::kMinus, mods);
      case 'l':
        return Keypad(KeypadKey::kPlus, mods);
      default:
        break;
    }
  }
  // Must come before the digits: p to y and n have both meanings, so n is Del here and a point
  // with NumLock on. Letters with no navigation meaning, such as j or M, fall through.
  if (!num_lock) {
    if (std::optional<KeyEvent> e = KeypadNavigationKey(final, mods)) return e;
  }
  if (final >= 'p' && final <= 'y') return KeyEvent{KeyEvent::kKey, KeyCode('0' + final - 'p')};
  switch (final) {
    case 'j':
      return Keypad(KeypadKey::kStar, mods);
    case 'm':
      return Keypad(KeypadKey::kMinus, mods);
    case 'k':
      return Keypad(KeypadKey::kPlus, mods);
    case 'M':
      return Keypad(KeypadKey::kEnter, mods);
    case 'l':
      return KeyEvent{KeyEvent::kKey, ','};
    case 'n':
      return KeyEvent{KeyEvent::kKey, '.'};
    case 'o':
      return KeyEvent{KeyEvent::kKey, '/'};
    case 'X':
      return KeyEvent{KeyEvent::kKey, '='};
    default:
      return std::nullopt;
  }
}

}  // namespace

// All bytes of one call share one time, by which EscByte tells two ESCs sent together from two
// typed apart. Pasted text is given out at the end of each call, without waiting for the end
// marker.
void KeyDecoder::Feed(std::string_view bytes, uint64_t now_ms, std::vector<KeyEvent>& out) {
  now_ms_ = now_ms;
  for (char c : bytes) {
    last_at_ms_ = now_ms;
    Byte(uint8_t(c), out);
  }
  if (state_ == State::kPaste) FlushPaste(false, out);
}

// A lone ESC is timed from its own arrival, everything else from the last byte, so a slow sequence
// or paste gets its full time again with each byte. An empty Feed moves no deadline.
uint64_t KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kEsc:
      return esc_at_ms_ + uint64_t(options_.esc_timeout_ms);
    case State::kPaste:
      return last_at_ms_ + uint64_t(options_.paste_timeout_ms);
    default:
      return last_at_ms_ + uint64_t(options_.sequence_timeout_ms);
  }
}

void KeyDecoder::Timeout(std::vector<KeyEvent>& out) {
  // True when nothing followed the introducer, which is then taken for a typed Alt key. Once a
  // further byte has come, the rest of the sequence is swallowed.
  const bool bare = sequence_bytes_ == 0 && marker_ == 0;
  const bool in_sequence = state_ == State::kCsi || state_ == State::kSs3;
  if (in_sequence && sequence_alt_) out.push_back({KeyEvent::kKey, keys::kEsc});  // ESC ESC [
  switch (state_) {
    case State::kEsc:
      // Two ESCs came together and nothing followed, so both were the Esc key: one goes out here,
      // the other below.
      if (esc_esc_) out.push_back({KeyEvent::kKey, keys::kEsc});
      esc_esc_ = false;
      out.push_back({KeyEvent::kKey, keys::kEsc});
      break;
    case State::kDcs:
      if (dcs_.size() < 2) DropDcs(out);  // Alt-P typed, not a reply
      break;
    case State::kUtf8:
      out.push_back({KeyEvent::kBeep, keys::kNone});
      break;
    case State::kCsi:  // ESC [ alone: Alt-[
      if (bare) Emit(Character('[', {false, true, false}), out);
      break;
    case State::kSs3:  // ESC O alone: Alt-O
      if (bare) Emit(Character('O', {false, true, false}), out);
      break;
    case State::kPaste:
      FlushPaste(true, out);
      break;
    default:
      break;  // half a sequence: swallowed
  }
  state_ = State::kGround;
}

void KeyDecoder::Byte(uint8_t b, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kGround:
      Ground(b, out);
      break;
    case State::kUtf8:
      Utf8Byte(b, out);
      break;
    case State::kEsc:
      EscByte(b, out);
      break;
    case State::kCsi:
      CsiByte(b, out);
      break;
    // Swallows the rest of an overlong sequence up to its final byte, so that its tail is not
    // typed as text.
    case State::kCsiIgnore:
      if (IsFinal(b))
        state_ = State::kGround;
      else if (IsControl(b) || b >= 0x80)
        Abandon(b, out);
      break;
    case State::kSs3:
      Ss3Byte(b, out);
      break;
    // One letter after ESC [ [ ends the sequence: A to E are F1 to F5, and other printable bytes
    // are swallowed.
    case State::kLinuxFunction:
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E')
        Emit(Function(b - 'A' + 1, {}), out);
      else if (IsControl(b) || b >= 0x80)
        Abandon(b, out);
      break;
    case State::kDcs:
      DcsByte(b, out);
      break;
    case State::kPaste:
      PasteByte(b, out);
      break;
  }
}

void KeyDecoder::Ground(uint8_t b, std::vector<KeyEvent>& out) {
  if (b == kEscByte) {
    state_ = State::kEsc;
    esc_at_ms_ = now_ms_;
  } else if (IsControl(b)) {
    out.push_back(ControlByte(b));
  } else if (b < 0x80) {
    out.push_back({KeyEvent::kKey, b});
  } else {
    utf8_after_esc_ = false;
    utf8_.clear();
    state_ = State::kUtf8;
    Utf8Byte(b, out);
  }
}

void KeyDecoder::Utf8Byte(uint8_t b, std::vector<KeyEvent>& out) {
  const bool continuation = (b & 0xC0) == 0x80;
  // The state is reset before Ground runs, since Ground may set a new one: C3 followed by 41 gives
  // a beep and then A.
  if (!utf8_.empty() && !continuation) {  // cut short: beep, then the byte afresh
    out.push_back({KeyEvent::kBeep, keys::kNone});
    state_ = State::kGround;
    Ground(b, out);
    return;
  }
  utf8_ += char(b);
  const Utf8Step step = DecodeUtf8(utf8_);
  if (step.kind == Utf8Step::kIncomplete) return;
  state_ = State::kGround;
  if (step.kind == Utf8Step::kInvalid) {
    out.push_back({KeyEvent::kBeep, keys::kNone});
    return;
  }
  Emit(Character(step.ch, {false, utf8_after_esc_, false}), out);
}

void KeyDecoder::EscByte(uint8_t b, std::vector<KeyEvent>& out) {
  // The state stays kEsc for the byte at hand, so ESC ESC x gives Esc and then Alt-x. With three
  // ESCs in one call, the third sends out the first and leaves two pending.
  if (esc_esc_ && b != '[' && b != 'O') {  // the first ESC was Esc alone
    esc_esc_ = false;
    out.push_back({KeyEvent::kKey, keys::kEsc});
  }
  if (b == '[' || b == 'O') {
    StartSequence(b == '[' ? State::kCsi : State::kSs3);
    // Set after StartSequence, which leaves it alone; the dispatch turns it into Alt, while
    // Timeout turns it into an Esc key.
    sequence_alt_ = esc_esc_;
    esc_esc_ = false;
  } else if (b == 'P') {
    state_ = State::kDcs;
    dcs_.clear();
    dcs_esc_ = false;
  } else if (b == kEscByte && now_ms_ == esc_at_ms_) {  // rxvt's Alt before a sequence, or Esc
    esc_esc_ = true;
  } else if (b == kEscByte) {  // came apart from the first: that was Esc alone
    out.push_back({KeyEvent::kKey, keys::kEsc});
    esc_at_ms_ = now_ms_;
  } else if (b == '\t') {  // the Linux console's Shift-Tab
    state_ = State::kGround;
    out.push_back({KeyEvent::kKey, keys::kShiftTab});
  } else if (IsControl(b)) {
    state_ = State::kGround;
    out.push_back(ControlByte(b));
  } else if (b < 0x80) {
    state_ = State::kGround;
    Emit(Character(b, {false, true, false}), out);
  } else {
    utf8_after_esc_ = true;
    utf8_.clear();
    state_ = State::kUtf8;
    Utf8Byte(b, out);
  }
}

void KeyDecoder::StartSequence(State state) {
  state_ = state;
  marker_ = 0;
  intermediate_ = false;
  sequence_bytes_ = 0;
  param_count_ = 0;
  sub_index_ = 0;
  params_ = {};
  given_ = {};
}

// Drops the unfinished sequence and reads the byte as if nothing came before it, so an ESC in the
// middle starts a new sequence.
void KeyDecoder::Abandon(uint8_t b, std::vector<KeyEvent>& out) {
  state_ = State::kGround;
  Ground(b, out);
}

// Adds one byte to the parameters: a semicolon starts the next one, a colon the next part of the
// same one. 97:65;5 leaves 97 and 65 in params_[0] and 5 in params_[1].
void KeyDecoder::Parameter(uint8_t b) {
  // An omitted first parameter still counts: ;5 makes two parameters, the first not given.
  if (param_count_ == 0) param_count_ = 1;
  if (b == ';') {
    ++param_count_;
    sub_index_ = 0;
    return;
  }
  if (b == ':') {
    ++sub_index_;
    return;
  }
  const int i = param_count_ - 1;
  // Surplus parameters are counted but not stored, so readers must check the index against
  // kMaxParams as well as param_count_.
  if (i >= kMaxParams || sub_index_ >= kMaxSubParams) return;
  uint32_t& p = params_[std::size_t(i)][std::size_t(sub_index_)];
  p = p * 10 + (b - '0');
  // Holding the value at the limit after each digit keeps the next multiplication within 32 bits,
  // so a long run of digits cannot wrap round to a valid code.
  if (p > kParamLimit) p = kParamLimit;
  given_[std::size_t(i)][std::size_t(sub_index_)] = true;
}

// Gives the first part of parameter i, or the fallback when it was left out; a written 0 is not
// left out. The index may be -1, as DispatchSs3 passes it when there are no parameters.
int KeyDecoder::Param(int i, int fallback) const {
  if (i < 0 || i >= param_count_ || i >= kMaxParams || !given_[std::size_t(i)][0]) return fallback;
  return int(params_[std::size_t(i)][0]);
}

void KeyDecoder::CsiByte(uint8_t b, std::vector<KeyEvent>& out) {
  if (b == kEscByte || IsControl(b) || b >= 0x80) {
    Abandon(b, out);
    return;
  }
  if (++sequence_bytes_ > kMaxSequenceBytes) {
    state_ = State::kCsiIgnore;
    // The byte over the limit goes through the new state, since it may itself be the final byte
    // that ends the sequence.
    Byte(b, out);
    return;
  }
  if (sequence_bytes_ == 1 && b == '[') {
    state_ = State::kLinuxFunction;
  } else if (sequence_bytes_ == 1 && b >= 0x3C && b <= 0x3F) {
    marker_ = b;
  } else if (b >= 0x30 && b <= 0x3F) {
    Parameter(b);
  } else if (b == '$' && marker_ == 0 && param_count_ > 0 && !intermediate_) {
    state_ = State::kGround;  // rxvt's Shift with a CSI n ~ key
    DispatchCsi(b, out);
  } else if (b >= 0x20 && b <= 0x2F) {
    intermediate_ = true;
  } else {
    // Set before the dispatch, which may change it to kPaste.
    state_ = State::kGround;
    DispatchCsi(b, out);
  }
}

void KeyDecoder::DispatchCsi(uint8_t final, std::vector<KeyEvent>& out) {
  const bool alt = sequence_alt_;
  sequence_alt_ = false;
  if (intermediate_) return;
  if (marker_ == '?') {
    if (final == 'u') out.push_back({KeyEvent::kKittyReply, keys::kNone});
    if (final == 'c') out.push_back({KeyEvent::kDeviceReply, keys::kNone});
    return;
  }
  if (marker_ != 0) return;
  // Without a second parameter the value is 1, no modifier; the bits are the value less one, so
  // CSI 1;5 A is Ctrl-Up. An ESC before the sequence adds Alt.
  Modifiers mods = Modifiers::FromParameter(uint32_t(Param(1, 1)));
  mods.alt = mods.alt || alt;
  switch (final) {
    case '~': {
      const int n = Param(0, 0);
      // Only the start marker comes through here; PasteByte finds the end marker in the text
      // itself.
      if (n == 200) {
        state_ = State::kPaste;
        paste_.clear();
        paste_after_cr_ = false;
        paste_beeped_ = false;
      } else if (n == 27) {  // modifyOtherKeys: CSI 27 ; m ; code ~
        Emit(Character(uint32_t(Param(2, 0)), mods), out);
      } else {
        std::optional<KeyEvent> key = TildeKey(uint32_t(n), mods);
        if (!key && options_.linux_console) key = LinuxShiftedFunctionKey(uint32_t(n));
        Emit(key, out);
      }
      return;
    }
    case 'u':
      DispatchCsiU(mods, out);
      return;
    case '^':  // rxvt: Ctrl, Ctrl-Shift and Shift with a CSI n ~ key
    case '@':
    case '$':
      // The final byte alone sets Shift and Ctrl: ^ is Ctrl, $ is Shift and @ is both.
      Emit(TildeKey(uint32_t(Param(0, 0)), {final != '^', mods.alt, final != '$'}), out);
      return;
    case 'Z':
      out.push_back({KeyEvent::kKey, keys::kShiftTab});
      return;
    default:
      Emit(LetterKey(final, mods), out);
      return;
  }
}

// kitty and tmux: CSI code[:shifted] ; m[:event] [; text] u. The text a
// key types, when given, is what it types (the keypad's keys excepted: they
// are keys of their own); else the shifted key, when given, is the key
// itself (Alt-* as Alt with the star, not with the 8), and Caps Lock (64 in
// the modifier's bits) makes a letter a capital.
void KeyDecoder::DispatchCsiU(Modifiers mods, std::vector<KeyEvent>& out) {
  // The event defaults to 1, a press; a repeat, 2, is treated like one.
  const uint32_t event = given_[1][1] ? params_[1][1] : 1;
  if (event == 3) return;  // a release
  uint32_t code = uint32_t(Param(0, 0));
  const bool functional = code >= 0xE000 && code <= 0xF8FF;
  // Each part of the third parameter is one character, so CSI 97;1;229 u types å and not a. With
  // Ctrl or Alt held the text is passed over, and the key goes out with its modifiers.
  if (given_[2][0] && !functional && !mods.ctrl && !mods.alt) {
    for (int i = 0; i < kMaxSubParams && given_[2][std::size_t(i)]; ++i)
      Emit(Character(params_[2][std::size_t(i)], {}), out);
    return;
  }
  // Shift is used up by the shifted code: CSI 56:42;4 u is the 8 key with Shift and Alt, and
  // becomes a star with Alt alone.
  if (mods.shift && given_[0][1]) {
    code = params_[0][1];
    mods.shift = false;
  }
  const uint32_t bits = uint32_t(Param(1, 1)) - 1;
  const bool caps_lock = (bits & 64) != 0;
  // CSI 97;65 u has only the Caps Lock bit set (65 - 1 = 64), so code 97 becomes 65, a capital A.
  if (caps_lock && code >= 'a' && code <= 'z') code = code - 'a' + 'A';
  Emit(Character(code, mods), out);
}

void KeyDecoder::Ss3Byte(uint8_t b, std::vector<KeyEvent>& out) {
  if (b == kEscByte || IsControl(b) || b >= 0x80) {
    Abandon(b, out);
    return;
  }
  if (++sequence_bytes_ > kMaxSequenceBytes) {
    state_ = State::kCsiIgnore;
    Byte(b, out);
    return;
  }
  if (b >= 0x30 && b <= 0x3F) {
    Parameter(b);
  } else if (IsFinal(b)) {
    state_ = State::kGround;
    DispatchSs3(b, out);
  }  // intermediates have no meaning after SS3: skipped
}

void KeyDecoder::DispatchSs3(uint8_t final, std::vector<KeyEvent>& out) {
  // SS3 2 P (Konsole) and SS3 1 ; 2 P both carry the modifier last.
  Modifiers mods = Modifiers::FromParameter(uint32_t(Param(param_count_ - 1, 1)));
  mods.alt = mods.alt || sequence_alt_;
  sequence_alt_ = false;
  if (final >= 'a' && final <= 'd') mods.ctrl = true;  // rxvt's Ctrl-arrows
  // The keypad is asked before LetterKey, as some letters belong to both. An event without a key
  // still ends the search, so the keypad's middle key gives nothing.
  if (std::optional<KeyEvent> e =
          Ss3KeypadKey(final, mods, options_.linux_console, options_.num_lock)) {
    if (e->key != keys::kNone) out.push_back(*e);
    return;
  }
  Emit(LetterKey(final, mods), out);
}

// A reply to a request for a setting: DCS 1 $ r text ST, or DCS 0 $ r ST
// when the terminal does not keep it. Anything else after ESC P was typed.
void KeyDecoder::DcsByte(uint8_t b, std::vector<KeyEvent>& out) {
  // The first byte must be 0 or 1 and the second a dollar sign; from then on it counts as a reply.
  // ESC P 1 x fails at the x and comes out as Alt-P, 1 and x.
  const bool fits = dcs_.size() >= 2 || (dcs_.empty() ? b == '0' || b == '1' : b == '$');
  if (!fits) {
    DropDcs(out);
    Byte(b, out);
    return;
  }
  const bool ends = b == 0x07 || (dcs_esc_ && b == '\\');
  dcs_esc_ = b == kEscByte;
  // Text past the limit is dropped, but the reply still runs to its terminator, so its end is not
  // typed.
  if (!ends && !dcs_esc_ && dcs_.size() < std::size_t(kMaxSequenceBytes)) dcs_ += char(b);
  if (!ends) return;
  state_ = State::kGround;
  const std::string_view text(dcs_);
  const bool direct = text.substr(0, 3) == "1$r" && (text.find("48:2") != std::string_view::npos ||
                                                     text.find("48;2;") != std::string_view::npos);
  if (direct) out.push_back({KeyEvent::kDirectColourReply, keys::kNone});
}

void KeyDecoder::DropDcs(std::vector<KeyEvent>& out) {
  state_ = State::kGround;
  Emit(Character('P', {false, true, false}), out);
  const std::string typed = dcs_;
  // The state is already kGround, so what was collected, at most a single 0 or 1, goes out as a
  // plain key after Alt-P.
  for (char c : typed) Byte(uint8_t(c), out);
}

void KeyDecoder::PasteByte(uint8_t b, std::vector<KeyEvent>& out) {
  paste_ += char(b);
  // Looking at the end of paste_ after each byte finds a marker split between two calls, because
  // FlushPaste holds back any beginning of it.
  if (paste_.size() >= kPasteEnd.size() &&
      std::string_view(paste_).substr(paste_.size() - kPasteEnd.size()) == kPasteEnd) {
    paste_.resize(paste_.size() - kPasteEnd.size());
    FlushPaste(true, out);
    state_ = State::kGround;
  }
}

// Gives out the pasted text as typed characters: line ends as Enter, tabs as
// Tab, other control bytes dropped. Unless `all`, a tail that may be the
// start of the end marker or of a UTF-8 character stays for the next bytes.
void KeyDecoder::FlushPaste(bool all, std::vector<KeyEvent>& out) {
  std::size_t keep = 0;
  if (!all) {
    // Finds the longest tail that begins the marker, at most 5 of its 6 bytes. If paste_ ends in
    // ab, ESC and [20, the last four bytes stay and a and b go out.
    for (std::size_t n = std::min(paste_.size(), kPasteEnd.size() - 1); n > 0; --n) {
      if (kPasteEnd.substr(0, n) == std::string_view(paste_).substr(paste_.size() - n)) {
        keep = n;
        break;
      }
    }
  }
  std::string_view text = std::string_view(paste_).substr(0, paste_.size() - keep);
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    if (step.kind == Utf8Step::kIncomplete && !all) break;
    // With `all` set no more bytes will come, so a character cut off at the end is used up whole
    // and becomes a beep.
    const std::size_t used = step.kind == Utf8Step::kIncomplete ? text.size() : step.length;
    // Remembers a carriage return from one character to the next, and across calls, so that CR LF
    // gives one Enter while two line feeds give two.
    const bool after_cr = paste_after_cr_;
    paste_after_cr_ = step.kind == Utf8Step::kChar && step.ch == '\r';
    text.remove_prefix(used);
    std::optional<KeyEvent> typed;
    if (step.kind != Utf8Step::kChar) {
      typed = KeyEvent{KeyEvent::kBeep, keys::kNone};
    } else if (step.ch == '\r' || (step.ch == '\n' && !after_cr)) {
      typed = KeyEvent{KeyEvent::kKey, keys::kEnter};
    } else if (step.ch == '\t') {
      typed = KeyEvent{KeyEvent::kKey, keys::kTab};
    } else if (step.ch >= 0x20 && step.ch != 0x7F) {
      typed = Character(step.ch, {});
    }
    if (!typed) continue;
    if (typed->kind == KeyEvent::kBeep) {
      // One beep stands for the whole paste, however many bad characters it holds; the flag is
      // cleared when the next paste starts.
      if (paste_beeped_) continue;
      paste_beeped_ = true;
    }
    out.push_back(*typed);
  }
  // What is left of text and the held-back tail stay: of 10 bytes with 2 left in text and none
  // held back, 8 go. It must come last, since text points into paste_.
  paste_.erase(0, paste_.size() - text.size() - keep);
}

}  // namespace lenslog
