// The help source: the readable text the help file LENSLG.HLP is compiled
// from. One section per window:
//
//   # a comment (outside a window's text)
//   @layout byte                 byte (0x49E0, the default) or pair (0x49DE);
//                                once, before the first window
//   @window TABLE                the window's name (up to 8 characters)
//   size: 12 x 56                rows x columns, frame included
//   at: 3, 12                    fixed top row and left column; without it
//                                the window opens next to the current field
//   colour: 1F                   the window's colour, two hexadecimal digits
//                                (background first)
//   frame: double                double, single or none (default double)
//   title: Browsing              centred on the top frame line
//   link-colour: 1E              colour of the references' text (default: the
//                                window's colour)
//   highlight: 4E                colour of the selected reference; or one or
//                                more of: reverse intense blink, which modify
//                                the colour under the reference (default reverse)
//   follow: KEYS                 one reference without a position: Enter or
//                                PgDn follows it (no {...|...} references then)
//   @text
//   Body lines, placed inside the frame with one blank column each side
//   (without a frame: from the window's top left cell). Markup:
//     {KEYS|the keys}            a cross-reference to window KEYS
//     {KEYS|the keys|Y}          the same, selected by the letter Y instead of
//                                the first non-blank character of its text
//     {#4E|warning}              text in colour 4E
//     {~|text}                   text in the colour beneath the window
//     {~ib|text}                 the same, modified: i intense, b blink,
//                                x foreground and background exchanged
//     ~                          a see-through cell: shows what is beneath
//     \{ \} \| \~ \\             the characters themselves
//   @end
//
// The text is UTF-8 and is stored in code page 437. See-through cells need
// the byte layout. A reference to RETURN closes the help when no window of
// that name exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_file.h"

namespace lenslog {

struct HelpSource {
  uint16_t signature = kHelpByteCoded;
  std::vector<NamedHelpWindow> windows;
};

struct HelpCompileResult {
  bool ok = false;
  std::string error;  // "LINE: what is wrong" when !ok
  HelpSource source;
};

HelpCompileResult CompileHelpSource(std::string_view text);

}  // namespace lenslog
