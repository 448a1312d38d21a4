/*
 * Feeds terminal byte sequences to KeyDecoder and compares the events that come out: keys, breaks,
 * beeps and terminal replies. Most tests are tables run through ExpectDecodes, which decodes each
 * row twice, once in a single read and once byte by byte, and wants the same events from both.
 * Bytes still pending at the end are settled by Timeout, as when no more input comes. The last two
 * tests drive a decoder by hand with explicit times, because there the arrival time decides the
 * result.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lenslog {
namespace {

using Events = std::vector<KeyEvent>;

KeyEvent K(KeyCode k) {
  return {KeyEvent::kKey, k};
}
// Break and beep are kinds of event and not key codes, so their code field stays kNone and takes
// part in the comparison.
const KeyEvent kBreak{KeyEvent::kBreak, keys::kNone};
const KeyEvent kBeep{KeyEvent::kBeep, keys::kNone};

// All bytes at once, then the time-out for whatever is left pending.
Events Decode(std::string_view bytes, KeyDecoder::Options options = {}) {
  KeyDecoder decoder(options);
  Events out;
  decoder.Feed(bytes, 0, out);
  // Without this a lone ESC, or a UTF-8 character cut short, would stay in the decoder and give no
  // event.
  if (decoder.Pending()) decoder.Timeout(out);
  return out;
}

// One byte per read, as a slow line delivers them.
Events DecodeByteByByte(std::string_view bytes, KeyDecoder::Options options = {}) {
  KeyDecoder decoder(options);
  Events out;
  // Each byte carries time 0. That is why ESC ESC [6~ still counts as arriving at once here and
  // decodes as in the single read.
  for (char c : bytes) decoder.Feed(std::string_view(&c, 1), 0, out);
  if (decoder.Pending()) decoder.Timeout(out);
  return out;
}

struct Case {
  // A std::string and not a char pointer, so a row can hold a NUL byte.
  std::string bytes;
  Events want;
};

void ExpectDecodes(const std::vector<Case>& cases, KeyDecoder::Options options = {}) {
  for (const Case& c : cases) {
    // PrintToString escapes control bytes, so a failure message does not send them to the
    // terminal.
    EXPECT_EQ(Decode(c.bytes, options), c.want) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(DecodeByteByByte(c.bytes, options), c.want)
        << "byte by byte: " << ::testing::PrintToString(c.bytes);
  }
}

using namespace keys;

// Some control bytes have a meaning of their own: 0x0A is Ctrl-Enter, 0x11 is Ctrl-Esc, and 0x03
// comes out as a break event and not as a key. 0x7F and 0x08 are both Backspace.
TEST(KeyDecoder, PlainBytes) {
  ExpectDecodes({
      {"aZ ~", {K('a'), K('Z'), K(' '), K('~')}},
      {"\r", {K(kEnter)}},
      {"\n", {K(kCtrlEnter)}},  // Ctrl-J
      {"\t", {K(kTab)}},
      {"\x7f", {K(kBackspace)}},
      {"\x08", {K(kBackspace)}},
      {std::string(1, '\0'), {K(kCtrlSpace)}},
      {"\x01\x1a", {K(Ctrl('A')), K(Ctrl('Z'))}},
      {"\x11", {K(kCtrlEsc)}},  // Ctrl-Q
      {"\x1c\x1d\x1e\x1f", {K(Ctrl('\\')), K(Ctrl(']')), K(Ctrl('6')), K(Ctrl('-'))}},
      {"\x03", {kBreak}},
  });
}

// ESC before a letter gives the same Alt key for either case. Where Alt has no key of its own, as
// with Enter or é, the plain key comes out. ESC O also begins longer sequences, so it becomes
// Alt-O only at the time-out.
TEST(KeyDecoder, EscapeAloneAndAlt) {
  ExpectDecodes({
      {"\x1b", {K(kEsc)}},
      {"\x1b\x1b", {K(kEsc), K(kEsc)}},
      {"\033a", {K(Alt('A'))}},  // octal: a hexadecimal escape would take the letter in
      {"\033X", {K(Alt('X'))}},
      {"\0330\0339", {K(Alt('0')), K(Alt('9'))}},
      {"\x1b=", {K(Alt('='))}},
      {"\x1b*\x1b-\x1b+", {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus)}},
      {"\x1bO", {K(Alt('O'))}},
      {"\x1b\r", {K(kEnter)}},
      {"\x1b\t", {K(kShiftTab)}},   // the Linux console's Shift-Tab
      {"\x1b\xc3\xa9", {K(0x82)}},  // Alt-é: é
  });
}

// The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and 3 is Alt: [1;5D is
// Ctrl-Left and [21;3~ is Alt-F10. A combination without a key code falls back to the plain key,
// as Ctrl-Up does to Up. The function key numbers have gaps: 15 is F5, but 17 is F6 and 23 is F11.
TEST(KeyDecoder, LegacyXtermAndVte) {
  ExpectDecodes({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {K(kUp), K(kDown), K(kRight), K(kLeft)}},
      {"\x1bOA\x1bOD", {K(kUp), K(kLeft)}},  // application cursor keys
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {K(kHome), K(kEnd), K(kHome), K(kEnd)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {K(kHome), K(kEnd), K(kHome), K(kEnd)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {K(kIns), K(kDel), K(kPgUp), K(kPgDn)}},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
       {K(kCtrlLeft), K(kCtrlRight), K(kCtrlHome), K(kCtrlEnd)}},
      {"\x1b[5;5~\x1b[6;5~", {K(kCtrlPgUp), K(kCtrlPgDn)}},
      {"\x1b[5;3~\x1b[6;3~", {K(kCtrlPgUp), K(kCtrlPgDn)}},  // Alt-PgUp, Alt-PgDn
      {"\x1b[1;5A\x1b[1;2B", {K(kUp), K(kDown)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {K(F(1)), K(F(2)), K(F(3)), K(F(4))}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {K(F(5)), K(F(6)), K(F(7)), K(F(8))}},
      {"\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {K(F(9)), K(F(10)), K(F(11)), K(F(12))}},
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R", {K(ShiftF(1)), K(CtrlF(2)), K(AltF(3))}},
      {"\x1b[15;2~\x1b[24;5~\x1b[21;3~", {K(ShiftF(5)), K(CtrlF(12)), K(AltF(10))}},
      {"\x1b[Z", {K(kShiftTab)}},
      {"\x1bOj\x1bOm\x1bOk\x1bOM", {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      {"\x1bO2m\x1bO2k\x1bO2M\x1bO5M",
       {K(kShiftKeypadMinus), K(kShiftKeypadPlus), K(kShiftEnter), K(kCtrlEnter)}},
  });
}

// The application keypad sends the same SS3 bytes for a digit and for the
// navigation key on it (rxvt-unicode, st, the Linux console): NumLock tells.
TEST(KeyDecoder, ApplicationKeypadByNumLock) {
  // Each final letter is the keypad character plus 0x40, so w is 7, p is 0 and n is the point. The
  // order is 7 8 9, 4 5 6, 1 2 3, 0 and the point.
  const std::string keypad = "\x1bOw\x1bOx\x1bOy\x1bOt\x1bOu\x1bOv\x1bOq\x1bOr\x1bOs\x1bOp\x1bOn";
  // Eleven sequences give ten keys, since the 5 in the middle (u) has no navigation key and yields
  // nothing. With Ctrl, 9 becomes Ctrl-PgUp, but 8 stays plain Up.
  ExpectDecodes({
      {keypad,
       {K(kHome), K(kUp), K(kPgUp), K(kLeft), K(kRight), K(kEnd), K(kDown), K(kPgDn), K(kIns),
        K(kDel)}},
      {"\x1bO5x\x1bO5y", {K(kUp), K(kCtrlPgUp)}},
  });
  // The same bytes again, now read as digits, and here the 5 does give a key.
  KeyDecoder::Options num_lock;
  num_lock.num_lock = true;
  ExpectDecodes({{keypad,
                  {K('7'), K('8'), K('9'), K('4'), K('5'), K('6'), K('1'), K('2'), K('3'), K('0'),
                   K('.')}}},
                num_lock);
}

// Here the final byte carries the modifier: ^ is Ctrl, $ is Shift, @ is both, and a small letter
// replaces the capital of an arrow key. A leading extra ESC means Alt, but only if a complete
// sequence follows. ESC ESC [ with nothing after it therefore gives Esc and a plain bracket.
TEST(KeyDecoder, RxvtUnicode) {
  ExpectDecodes({
      {"\x1b\x1b[6~\x1b\x1b[5~", {K(kCtrlPgDn), K(kCtrlPgUp)}},  // Alt-PgDn, Alt-PgUp
      {"\x1b[5^\x1b[6^", {K(kCtrlPgUp), K(kCtrlPgDn)}},
      {"\x1b[7^\x1b[8^", {K(kCtrlHome), K(kCtrlEnd)}},
      {"\x1bOd\x1bOc\x1bOa", {K(kCtrlLeft), K(kCtrlRight), K(kUp)}},
      {"\x1b[d\x1b[c\x1b[a\x1b[b", {K(kLeft), K(kRight), K(kUp), K(kDown)}},  // Shift
      {"\x1b[7$\x1b[8$\x1b[2$\x1b[3$", {K(kHome), K(kEnd), K(kIns), K(kDel)}},
      {"\x1b[7@\x1b[6@", {K(kCtrlHome), K(kCtrlPgDn)}},  // Ctrl-Shift
      {"\x1b[11^\x1b[24^", {K(CtrlF(1)), K(CtrlF(12))}},
      {"\x1b\x1b[11~\x1b\x1bOd", {K(AltF(1)), K(kCtrlLeft)}},
      {"\x1b[7~\x1b[8~\x1b[3~", {K(kHome), K(kEnd), K(kDel)}},
      {"\x1bOj\x1bOm\x1bOk\x1bOM", {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      // Esc before other bytes stays Esc.
      {"\x1b\033a", {K(kEsc), K(Alt('A'))}},
      {"\x1b\x1b\x1b", {K(kEsc), K(kEsc), K(kEsc)}},
      {"\x1b\x1b[", {K(kEsc), K('[')}},
      {"\x1b\x1b\r", {K(kEsc), K(kEnter)}},
  });
}

// The keypad letters x and r act as arrows because NumLock is off by default in the options. The
// Backspace straight after [Z shows that a sequence ends at its final byte and takes nothing more.
TEST(KeyDecoder, St) {
  ExpectDecodes({
      {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~", {K(kHome), K(kEnd), K(kIns), K(kDel)}},
      {"\x1b[1;5H\x1b[1;5F\x1b[1;5D\x1b[1;5C",
       {K(kCtrlHome), K(kCtrlEnd), K(kCtrlLeft), K(kCtrlRight)}},
      {"\x1b[5;5~\x1b[6;3~", {K(kCtrlPgUp), K(kCtrlPgDn)}},
      {"\x1bOx\x1bOr", {K(kUp), K(kDown)}},  // KP_Up, KP_Down
      {"\x1bOj\x1bOm\x1bOk\x1bOM", {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      {"\x1b[1;2P\x1b[1;5P\x1b[15;2~", {K(ShiftF(1)), K(CtrlF(1)), K(ShiftF(5))}},
      {"\x1b[Z\x7f", {K(kShiftTab), K(kBackspace)}},
  });
}

// Shift-F1 arrives as O2P or as [1;2P, and both must give the same key. Modifiers without a key of
// their own are dropped: Alt-Left, Ctrl-Del and Shift-Ins come out plain.
TEST(KeyDecoder, VteAndXfce4Terminal) {
  ExpectDecodes({
      {"\x1bOH\x1bOF\x1b[H\x1b[F", {K(kHome), K(kEnd), K(kHome), K(kEnd)}},
      {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
       {K(kCtrlHome), K(kCtrlEnd), K(kCtrlPgUp), K(kCtrlPgDn)}},
      {"\x1b[1;3D\x1b[3;5~\x1b[2;2~", {K(kLeft), K(kDel), K(kIns)}},
      {"\x1bOP\x1bO2P\x1b[1;2P\x1b[23;2~", {K(F(1)), K(ShiftF(1)), K(ShiftF(1)), K(ShiftF(11))}},
      {"\x1bOj\x1bOm\x1bOk\x1bOM", {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      {"\033a\x1b[Z\x1b\x7f", {K(Alt('A')), K(kShiftTab), K(kBackspace)}},
  });
}

// After SS3 the modifier may stand alone or follow "1;", so O2P and O1;3Q both have to be
// understood.
TEST(KeyDecoder, KonsoleModifiersAfterSs3) {
  ExpectDecodes({
      {"\x1bO2P\x1bO5S", {K(ShiftF(1)), K(CtrlF(4))}},
      {"\x1bO1;3Q", {K(AltF(2))}},
  });
}

// The form is 27;modifier;character. In 27;4;65 the 4 is 1 plus Shift and Alt, and 65 is A, which
// gives Alt-A. Ctrl with c, j or q must match the plain control bytes: break, Ctrl-Enter and
// Ctrl-Esc.
TEST(KeyDecoder, ModifyOtherKeys) {
  ExpectDecodes({
      {"\x1b[27;5;27~", {K(kCtrlEsc)}},
      {"\x1b[27;2;27~", {K(kShiftEsc)}},
      {"\x1b[27;5;13~\x1b[27;2;13~", {K(kCtrlEnter), K(kShiftEnter)}},
      {"\x1b[27;3;97~\x1b[27;4;65~", {K(Alt('A')), K(Alt('A'))}},
      {"\x1b[27;5;97~\x1b[27;6;65~", {K(Ctrl('A')), K(Ctrl('A'))}},
      {"\x1b[27;5;99~", {kBreak}},
      {"\x1b[27;5;106~\x1b[27;5;113~", {K(kCtrlEnter), K(kCtrlEsc)}},
      {"\x1b[27;5;92~", {K(Ctrl('\\'))}},
      {"\x1b[27;5;32~\x1b[27;2;32~", {K(kCtrlSpace), K(kShiftSpace)}},
      {"\x1b[27;5;127~\x1b[27;2;127~", {K(kCtrlBackspace), K(kShiftBackspace)}},
      {"\x1b[27;2;9~", {K(kShiftTab)}},
  });
}

// The key comes first here and the modifier second. Lock states add 64 for Caps Lock and 128 for
// NumLock, which must not hide Ctrl: 69 is 1+4+64, 133 is 1+4+128, and 197 has both. After a colon
// comes the event type, and type 3, a release, gives no event. Otherwise one key stroke would
// count twice.
TEST(KeyDecoder, KittyAndTmuxCsiU) {
  ExpectDecodes({
      {"\x1b[27u", {K(kEsc)}},
      {"\x1b[27;5u\x1b[27;2u", {K(kCtrlEsc), K(kShiftEsc)}},
      {"\x1b[13;5u\x1b[13;2u", {K(kCtrlEnter), K(kShiftEnter)}},
      {"\x1b[9;2u", {K(kShiftTab)}},
      {"\x1b[127;5u", {K(kCtrlBackspace)}},
      {"\x1b[97;5u\x1b[97;3u\x1b[122;5u", {K(Ctrl('A')), K(Alt('A')), K(Ctrl('Z'))}},
      {"\x1b[97;69u\x1b[97;133u\x1b[97;197u",
       {K(Ctrl('A')), K(Ctrl('A')), K(Ctrl('A'))}},  // lock bits
      {"\x1b[99;5u", {kBreak}},
      {"\x1b[113;5u\x1b[106;5u", {K(kCtrlEsc), K(kCtrlEnter)}},
      {"\x1b[49;3u\x1b[45;3u", {K(Alt('1')), K(kKeypadMinus)}},
      {"\x1b[13~", {K(F(3))}},
      {"\x1b[57411u\x1b[57412u\x1b[57413u\x1b[57414u",
       {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      {"\x1b[57412;2u\x1b[57413;2u\x1b[57414;5u",
       {K(kShiftKeypadMinus), K(kShiftKeypadPlus), K(kCtrlEnter)}},
      {"\x1b[57399u\x1b[57408u\x1b[57409u", {K('0'), K('9'), K('.')}},
      {"\x1b[57421;5u\x1b[57417u", {K(kCtrlPgUp), K(kLeft)}},
      {"\x1b[57441;2u", {}},  // a modifier key alone
      {"\x1b[97;5:3u", {}},   // a release
      {"\x1b[97;5:1u", {K(Ctrl('A'))}},
      {"\x1b[97:65;6u", {K(Ctrl('A'))}},  // with the shifted key
      {"\x1b[233;3u", {K(0x82)}},         // Alt-é
      {"\x1b[8364;1u", {kBeep}},          // €: not in the code page
  });
}

// The flags the session asks for: every key as an escape code, with its
// shifted key and the text it types.
TEST(KeyDecoder, KittyEveryKeyWithShiftedKeyAndText) {
  // The fields are key:shifted key, modifier, then text. Text wins over the key, so 97;;99:100
  // types c and d and no a. Modifier 65 is Caps Lock alone and still gives A without a shifted key
  // being sent. With Alt the shifted key picks the result: 56:42;4 is Shift-Alt-8, which is Alt-*
  // and so the keypad star. Ctrl with Alt, modifier 7, gives the Ctrl key.
  ExpectDecodes({
      {"\x1b[97u\x1b[97;;97u\x1b[32;;32u", {K('a'), K('a'), K(' ')}},
      {"\x1b[97:65;2;65u\x1b[97:65;2u\x1b[97;65u", {K('A'), K('A'), K('A')}},  // Caps Lock
      {"\x1b[49:33;2;33u\x1b[233:201;2;201u", {K('!'), K(0x90)}},              // ! É
      {"\x1b[56:42;4u\x1b[61:43;4u\x1b[45;3u",
       {K(kKeypadStar), K(kKeypadPlus), K(kKeypadMinus)}},  // Alt-* Alt-+ Alt--
      {"\x1b[57411;;42u\x1b[57412;;45u\x1b[57413;;43u\x1b[57414u",
       {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter)}},
      {"\x1b[57400;129;49u\x1b[57419u", {K('1'), K(kUp)}},  // KP_1 with NumLock, KP_Up
      {"\x1b[8364;;8364u\x1b[97;;99:100u", {kBeep, K('c'), K('d')}},
      {"\x1b[13u\x1b[9u\x1b[127u\x1b[27u", {K(kEnter), K(kTab), K(kBackspace), K(kEsc)}},
      {"\x1b[122;5u\x1b[99;5u\x1b[97;7u", {K(Ctrl('Z')), kBreak, K(Ctrl('A'))}},
      {"\x1b[57441;2u\x1b[57442u", {}},  // Shift and Ctrl alone
  });
}

TEST(KeyDecoder, LinuxConsole) {
  KeyDecoder::Options linux_console;
  // The option changes the meaning of shared bytes: OR is F3 elsewhere but the keypad star on this
  // console, and OQ is the slash instead of F2. Numbers from 25 up are shifted function keys here.
  linux_console.linux_console = true;
  ExpectDecodes(
      {
          {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {K(F(1)), K(F(2)), K(F(3)), K(F(4)), K(F(5))}},
          {"\x1b[17~\x1b[1~\x1b[4~", {K(F(6)), K(kHome), K(kEnd)}},
          {"\x1bOR\x1bOS\x1bOl\x1bOM\x1bOQ",
           {K(kKeypadStar), K(kKeypadMinus), K(kKeypadPlus), K(kEnter), K('/')}},
          {"\x1b\t", {K(kShiftTab)}},
          {"\x1b[25~\x1b[28~\x1b[34~", {K(ShiftF(1)), K(ShiftF(3)), K(ShiftF(8))}},
      },
      linux_console);
  ExpectDecodes({{"\x1b[25~", {}}});  // F13 elsewhere: no such key
}

// Each unusable character costs one beep and no neighbour: after the broken 0xE2 the b still
// arrives, and an ESC there starts a new sequence. That literal is split because b would otherwise
// be read as part of the hexadecimal escape.
TEST(KeyDecoder, Utf8TextMapsBackToTheCodePage) {
  ExpectDecodes({
      {"\xc3\xa9", {K(0x82)}},                   // é
      {"\xe2\x95\x90", {K(0xCD)}},               // ═
      {"\xce\xb2\xce\xbc", {K(0xE1), K(0xE6)}},  // β μ
      {"\xe2\x82\xac", {kBeep}},                 // €
      {"\xff", {kBeep}},
      {"a\xe2"
       "b",
       {K('a'), kBeep, K('b')}},
      {"\xe2\x95", {kBeep}},  // cut short, then nothing more came
      {"\xe2\x1b[A", {kBeep, K(kUp)}},
  });
}

// In a paste CR LF is one Enter, and a lone LF is Enter too, where a typed LF is Ctrl-Enter. ESC
// and 0x03 are dropped, so pasted text cannot raise a break or move the cursor. The start of an
// end marker is held back until it is complete; if the time-out comes first, its printable
// characters are delivered as text. The beep stands where the first unmappable character was.
TEST(KeyDecoder, BracketedPasteComesAsTypedCharacters) {
  ExpectDecodes({
      {"\x1b[200~Ab\r\nc\td\x1b[201~", {K('A'), K('b'), K(kEnter), K('c'), K(kTab), K('d')}},
      {"\x1b[200~x\ny\x1b[201~z", {K('x'), K(kEnter), K('y'), K('z')}},
      {"\x1b[200~\x1b[Aq\x03\xc3\xa9\x1b[201~",
       {K('['), K('A'), K('q'), K(0x82)}},                      // nothing inside is a key
      {"\x1b[200~\x1b[201", {K('['), K('2'), K('0'), K('1')}},  // end marker cut short
      // What the code page lacks goes, with one beep for the paste.
      {"\x1b[200~Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7 \xc2\xbd\xff\x1b[201~",
       {K('C'), K('a'), K('f'), K(0x82), K(' '), kBeep, K(' '), K(' '), K(0xAB)}},
      {"\x1b[200~\xe2\x82\xac\x1b[201~\xe2\x82\xac", {kBeep, kBeep}},  // typed after it: its own
  });
}

// The x after a sequence shows where swallowing stopped: the final byte is eaten and the next one
// is typed text. This has to hold for 200 digits or 300 empty parameters as well. A control byte
// such as ESC or CR ends an unfinished sequence and is then handled itself.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectDecodes({
      {"\x1b[99~x", {K('x')}},
      {"\x1b[?1;2$yx", {K('x')}},
      {"\x1b[>0;1mx", {K('x')}},
      {"\x1b[1;5Ex", {K('x')}},
      {"\x1b[1;5", {}},  // half a sequence, timed out
      {"\x1b[" + std::string(200, '1') + "Ax", {K('x')}},
      {"\x1b[" + std::string(300, ';') + "~x", {K('x')}},
      {"\x1b[1\x1b[A", {K(kUp)}},  // a new ESC drops the old sequence
      {"\x1b[1\r", {K(kEnter)}},
      {"\x1bO\x1bOP", {K(F(1))}},
      {"\x1b[[1x", {K('x')}},
  });
}

TEST(KeyDecoder, HalfASequenceNeverComesOutAsCharacters) {
  const std::string sequences[] = {
      "\x1b[1;5D", "\x1b[15;2~", "\x1b[27;5;13~", "\x1b[57414;5u",
      "\x1bO2P",   "\x1b[[A",    "\x1b[?62;22c",
  };
  for (const std::string& s : sequences) {
    // Starts at three bytes because shorter pieces can be keys in their own right: ESC O alone is
    // Alt-O. From there on a piece that times out must vanish, or fragments such as 1;5 would be
    // typed into a field.
    for (std::size_t n = 3; n < s.size(); ++n) {
      EXPECT_EQ(Decode(s.substr(0, n)), Events{}) << ::testing::PrintToString(s.substr(0, n));
    }
  }
}

TEST(KeyDecoder, TerminalReplies) {
  const KeyEvent direct{KeyEvent::kDirectColourReply, 0};
  ExpectDecodes({
      {"\x1b[?1u\x1b[?62;22c", {{KeyEvent::kKittyReply, 0}, {KeyEvent::kDeviceReply, 0}}},
      {"\x1b[?64;1;2;6;9;15;18;21;22c", {{KeyEvent::kDeviceReply, 0}}},
      {"\x1bP1$r0;48:2::1:2:3m\x1b\\x", {direct, K('x')}},  // xterm
      {"\x1bP1$r48;2;1;2;3m\x1b\\", {direct}},               // kitty
      {"\x1bP1$r0;48;5;16m\x1b\\x", {K('x')}},               // 256 colours only
      {"\x1bP0$r\x1b\\x", {K('x')}},                         // not kept
      {"\x1bP1$r48:2:1:2:3m\a", {direct}},
      // ESC P that is no reply: Alt-P, the rest as typed.
      {"\x1bP", {K(Alt('P'))}},
      {"\x1bPx\x1bP1y", {K(Alt('P')), K('x'), K(Alt('P')), K('1'), K('y')}},
      {"\x1bP\033a", {K(Alt('P')), K(Alt('A'))}},
  });
}

// rxvt sends Alt with a key as ESC before its sequence, all at once; an Esc
// typed before a key comes apart from it.
TEST(KeyDecoder, EscBeforeASequenceIsAltOnlyWhenBothComeAtOnce) {
  KeyDecoder d;
  Events out;
  d.Feed("\x1b", 1000, out);
  // Only 15 ms later, well inside the wait for a lone ESC, yet the different arrival time is
  // enough to keep the two apart.
  d.Feed("\x1b[6~", 1015, out);
  EXPECT_EQ(out, (Events{K(kEsc), K(kPgDn)}));
  out.clear();
  d.Feed("\x1b\x1b[6~", 2000, out);
  EXPECT_EQ(out, (Events{K(kCtrlPgDn)}));
}

TEST(KeyDecoder, EscWaitsForItsTimeOutAndASequenceForLonger) {
  KeyDecoder d;
  Events out;
  d.Feed("\x1b", 1000, out);
  ASSERT_TRUE(d.Pending());
  // A lone ESC waits 50 ms by default: 1000 + 50.
  EXPECT_EQ(d.Deadline(), 1050u);
  d.Feed("[", 1020, out);
  // Once a sequence has begun the wait is 300 ms from the latest byte: 1020 + 300. A "[" arriving
  // later still joins the ESC, unlike a second ESC.
  EXPECT_EQ(d.Deadline(), 1320u);
  d.Feed("A", 1100, out);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(out, Events{K(kUp)});

  KeyDecoder::Options slow;
  slow.esc_timeout_ms = 25;  // ESCDELAY=25
  KeyDecoder e(slow);
  out.clear();
  e.Feed("\x1b", 0, out);
  EXPECT_EQ(e.Deadline(), 25u);
  // The decoder is told the time and keeps no timer, so the caller compares the clock with
  // Deadline and calls Timeout.
  e.Timeout(out);
  EXPECT_FALSE(e.Pending());
  e.Feed("a", 40, out);  // after the time-out: a plain letter, not Alt
  EXPECT_EQ(out, (Events{K(kEsc), K('a')}));
}

}  // namespace
}  // namespace lenslog
