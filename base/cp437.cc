/*
 * Converts between code page 437 bytes, Unicode characters and UTF-8. On the way out a byte is
 * looked up in kToUnicode and AppendUtf8 encodes the result. On the way in DecodeUtf8 takes one
 * character off the front of the text and UnicodeToCp437 searches for its byte in a sorted table,
 * built from kToUnicode and the aliases at first use. The tables do not change once built.
 */
#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lenslog {
namespace {

// Indexed by the byte; the comment after each row is the row's first byte in hex. 0x00, 0x20 and
// 0xFF all show as U+0020.
constexpr std::array<char16_t, 256> kToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8
};

// Typed look-alikes of characters the code page has.
struct Alias {
  char32_t u;
  uint8_t byte;
};
constexpr Alias kAliases[] = {
    {0x00A0, 0xFF},  // no-break space: the byte shown as a blank
    {0x03B2, 0xE1},  // β for ß
    {0x03BC, 0xE6},  // μ for µ
    {0x2126, 0xEA},  // Ohm sign for Ω
    {0x2208, 0xEE},  // ∈ for ε
    {0x2205, 0xED},  // ∅ for φ
    {0x03D5, 0xED},  // ϕ for φ
};

// ASCII stand-ins for 0x80-0xFF; '?' where none reads well.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--//!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsmtFTOd8fen"   // E0
    "=+><||/=o..vn2# ";  // F0

// Indexed by the byte itself, while kHighAscii is indexed by the byte less 0x80. Cp437ToAscii
// checks no length, so this must keep 32 characters and kHighAscii 128.
constexpr std::string_view kLowAscii =
    " ??????o?o?????*"   // 00
    "><|!PS_|^v><L-^v";  // 10

// Every displayed character outside ASCII with its byte, plus the aliases,
// sorted by character.
const std::vector<Alias>& InverseTable() {
  static const std::vector<Alias> table = [] {
    std::vector<Alias> t(std::begin(kAliases), std::end(kAliases));
    for (int b = 0x01; b < 0x100; ++b) {
      const char32_t u = kToUnicode[std::size_t(b)];
      // Characters below 0x80 are left out because UnicodeToCp437 answers them before it searches.
      // 0xFF, shown as a blank, therefore gets in only through its alias U+00A0.
      if (u >= 0x80) t.push_back({u, uint8_t(b)});
    }
    std::sort(t.begin(), t.end(), [](const Alias& x, const Alias& y) { return x.u < y.u; });
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) {
  return kToUnicode[byte];
}

std::optional<uint8_t> UnicodeToCp437(char32_t u) {
  // A control character keeps its own value here, so U+0001 and the glyph U+263A both give byte
  // 0x01.
  if (u < 0x80) return uint8_t(u);
  const std::vector<Alias>& inverse = InverseTable();
  auto it = std::lower_bound(inverse.begin(), inverse.end(), u,
                             [](const Alias& a, char32_t v) { return a.u < v; });
  // lower_bound stops at the first entry not below u, which may be a later character, so equality
  // has to be tested as well.
  if (it == inverse.end() || it->u != u) return std::nullopt;
  return it->byte;
}

char Cp437ToAscii(uint8_t byte) {
  if (byte < 0x20) return kLowAscii[byte];
  if (byte < 0x7F) return char(byte);
  // 0x7F shows as a glyph, not as ASCII, and lies just before the range of kHighAscii, so it needs
  // a case of its own.
  if (byte == 0x7F) return '^';
  return kHighAscii[byte - 0x80u];
}

void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC3 0xA9.
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2554 gives 0xE2 0x95 0x94.
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(Cp437ToUnicode(uint8_t(c)), out);
  return out;
}

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendCp437TextAsUtf8(bytes, out);
  return out;
}

void AppendCp437TextAsUtf8(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    // Printable ASCII, most of any text, is the same in both: a run at a time.
    const auto run = size_t(std::find_if(bytes.begin(), bytes.end(), [](char c) {
                              return uint8_t(c) < 0x20 || uint8_t(c) > 0x7E;
                            }) - bytes.begin());
    // The run is empty when a byte outside printable ASCII comes first; the code below then takes
    // that byte, so every pass makes progress.
    out.append(bytes.substr(0, run));
    bytes.remove_prefix(run);
    if (bytes.empty()) return;
    const uint8_t byte = uint8_t(bytes.front());
    // Through Cp437ToUnicode 0xFF would become a plain blank and come back as 0x20. Control bytes
    // do go through it: 0x0A comes out as the glyph U+25D9, not as a line break.
    AppendUtf8(byte == 0xFF ? char32_t(0x00A0) : Cp437ToUnicode(byte), out);
    bytes.remove_prefix(1);
  }
}

std::string Utf8ToCp437(std::string_view utf8, char unmappable) {
  std::string out;
  while (!utf8.empty()) {
    Utf8Step step = DecodeUtf8(utf8);
    if (step.kind != Utf8Step::kChar) {
      out += unmappable;
      // An invalid step drops one byte, so the two bytes 0xC0 0x80 give two substitutes. An
      // incomplete character can only stand at the end of the text, so all that is left of it
      // becomes a single substitute.
      utf8.remove_prefix(step.kind == Utf8Step::kInvalid ? step.length : utf8.size());
      continue;
    }
    std::optional<uint8_t> b = UnicodeToCp437(step.ch);
    out += b ? char(*b) : unmappable;
    utf8.remove_prefix(step.length);
  }
  return out;
}

Utf8Step DecodeUtf8(std::string_view in) {
  if (in.empty()) return {Utf8Step::kIncomplete, 0, 0};
  const uint8_t lead = uint8_t(in[0]);
  if (lead < 0x80) return {Utf8Step::kChar, lead, 1};
  std::size_t length;
  char32_t ch;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, 0x80 to 0xBF only continue a
  // character, and leads above 0xF4 would pass U+10FFFF; all of these are refused below.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07;
  } else {
    return {Utf8Step::kInvalid, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return {Utf8Step::kIncomplete, 0, 0};
    const uint8_t next = uint8_t(in[i]);
    // Only the lead byte is consumed, so the byte that broke the sequence is looked at again as a
    // possible start: 0xE2 0x41 gives one invalid step and then "A".
    if ((next & 0xC0) != 0x80) return {Utf8Step::kInvalid, 0, 1};
    ch = (ch << 6) | (next & 0x3F);
    // Refuse overlong forms, surrogates and values past U+10FFFF as early as
    // the second byte tells, so a bad prefix never waits for more bytes.
    if (i == 1 && ((length == 3 && ch < 0x20) || (length == 3 && ch >= 0x360 && ch < 0x380) ||
                   (length == 4 && (ch < 0x10 || ch > 0x10F)))) {
      // After the second byte ch lacks the low 6 bits of a three-byte form, so 0x20 stands for
      // U+0800 and 0x360 to 0x37F for the surrogates: 0xED 0xA0 gives 0x360. A four-byte form
      // still lacks 12 bits, so 0x10 stands for U+10000 and 0x10F for the last block allowed.
      return {Utf8Step::kInvalid, 0, 1};
    }
  }
  return {Utf8Step::kChar, ch, length};
}

}  // namespace lenslog
