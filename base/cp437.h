// Code page 437, the character set of the screen and of the program's files,
// and its mapping to and from Unicode (UTF-8 on the terminal).
//
// The displayed form of every byte: 0x20-0x7E as ASCII; 0x01-0x1F as the
// glyphs ☺ ☻ ♥ ... ▲ ▼; 0x7F as ⌂; 0x80-0xFE as the usual code page 437 table;
// 0x00 and 0xFF as a blank. The inverse map takes typed text back to bytes and
// also accepts look-alikes (β for ß, μ for µ, Ω U+2126 for Ω, ∈ for ε, ∅ and ϕ
// for φ).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lenslog {

// The Unicode character shown for a code page byte. Never a control character.
char32_t Cp437ToUnicode(uint8_t byte);

// The code page byte for a Unicode character, or nullopt when there is none.
// ASCII (including the control characters) maps to itself; U+00A0 to 0xFF.
std::optional<uint8_t> UnicodeToCp437(char32_t u);

// A plain ASCII stand-in for a byte, for terminals that cannot show UTF-8:
// frames as + - | =, blocks and shades as #, arrows as < > ^ v, accented
// letters as their base letter, anything else outside ASCII as '?'.
// Never a control character.
char Cp437ToAscii(uint8_t byte);

// Appends the UTF-8 form of u. REQUIRES: u is a Unicode scalar value.
void AppendUtf8(char32_t u, std::string& out);

// The UTF-8 text that shows the code page bytes (every byte as Cp437ToUnicode).
std::string Cp437ToUtf8(std::string_view bytes);

// The UTF-8 text of stored text handed to other programs: as Cp437ToUtf8,
// but 0xFF is the no-break space it stands for rather than the blank it shows
// as, so that Utf8ToCp437 gives the same bytes back.
std::string Cp437TextToUtf8(std::string_view bytes);
// The same, appended to out.
void AppendCp437TextAsUtf8(std::string_view bytes, std::string& out);

// UTF-8 text to code page bytes; characters without a byte (and malformed
// input) become `unmappable`.
std::string Utf8ToCp437(std::string_view utf8, char unmappable = '?');

// One step of UTF-8 decoding from the front of `in`.
struct Utf8Step {
  enum Kind { kChar, kIncomplete, kInvalid };
  Kind kind = kInvalid;
  char32_t ch = 0;         // kChar: the decoded character
  std::size_t length = 0;  // kChar / kInvalid: bytes consumed (kInvalid: 1)
};
// kIncomplete when `in` is empty or holds only the valid start of a longer
// character. Overlong forms, surrogates and values past U+10FFFF are kInvalid.
Utf8Step DecodeUtf8(std::string_view in);

}  // namespace lenslog
