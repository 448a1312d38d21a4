// The renderer: turns the video memory into the bytes an xterm-compatible
// terminal needs to show it. It keeps a shadow of what the terminal shows and
// sends only the cells that changed, each run positioned absolutely (some
// terminals draw the code page's ambiguous-width glyphs wide), inside a
// synchronised-update bracket (CSI ? 2026 h ... l) where the terminal
// understands one.
//
// Colours: the DOS colour index becomes the ANSI one (red and blue change
// places), bright foregrounds SGR 90-97, backgrounds 40-47, blink SGR 5; with
// true colour the exact VGA palette. On a monochrome terminal the
// attributes are mapped (MonochromeAttribute) and shown as bold, underline,
// blink and reverse. Characters go out as UTF-8 through the code page 437
// table, or as ASCII stand-ins (+ - | = for frames) when the terminal cannot
// show UTF-8. No control byte other than ESC is ever sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/video.h"

namespace lenslog {

enum class ColourMode { kAnsi16, kTrueColour, kMonochrome };

struct RendererOptions {
  ColourMode colours = ColourMode::kAnsi16;
  bool ascii = false;
  bool synchronised = true;  // frames bracketed as synchronised updates
  friend bool operator==(const RendererOptions&, const RendererOptions&) = default;
};

// What the environment allows: NO_COLOR set to a non-empty value or a TERM
// known to lack colour gives monochrome; COLORTERM "truecolor" or "24bit",
// or a TERM that names a direct-colour terminal ("...-direct"), true
// colour; `ascii` when asked for (--ascii) or when the locale is not UTF-8;
// no synchronised updates on the plain VT terminals. Null pointers stand
// for unset variables.
RendererOptions ChooseRendererOptions(const char* term, const char* colorterm, const char* no_color,
                                      bool utf8_locale, bool ascii_asked);

// The VT100, VT102 and VT220: no queries, no bracketed paste, no
// synchronised updates, no colour.
bool IsPlainVt(std::string_view term);

// The 16 VGA text colours as 0xRRGGBB, by DOS colour index.
extern const std::array<uint32_t, 16> kVgaPalette;

// The ANSI colour number (0-7) of a DOS colour index (0-7).
constexpr int AnsiColour(int dos) {
  return (dos & 2) | ((dos & 1) << 2) | ((dos & 4) >> 2);
}

class Renderer {
 public:
  explicit Renderer(RendererOptions options = {}) : options_(options) {}

  // The bytes that make the terminal show `video`, its cells and its cursor,
  // starting from what the previous frames left there; empty when nothing
  // changed.
  std::string Frame(const VideoMemory& video);
  // The terminal's picture is unknown (first frame, after a resize or a
  // suspend): the next frame clears the terminal and draws every cell.
  void Invalidate();
  // The bytes that switch the picture off (cleared, no cursor); the next
  // frame draws everything again.
  std::string Blank();
  // The same with a line of text at the top left instead of nothing.
  std::string Notice(std::string_view text);

  const RendererOptions& options() const { return options_; }
  // The terminal turned out to keep 24-bit colours: the exact palette from
  // the next frame on.
  void UseTrueColour();

 private:
  bool RowUnchanged(const VideoMemory& video, int row) const;
  void Run(const VideoMemory& video, int row, int first, int last, std::string& out);
  void Cell(const lenslog::Cell& cell, std::string& out);
  void Attribute(uint8_t attr, std::string& out) const;
  void CursorChanges(const Cursor& cursor, bool cells_written, std::string& out);

  RendererOptions options_;
  std::array<lenslog::Cell, std::size_t(kRows* kCols)> shown_{};
  bool valid_ = false;          // shown_ is what the terminal shows
  std::optional<uint8_t> sgr_;  // the attribute the terminal draws in
  // The cursor as the terminal shows it; unset while unknown.
  std::optional<std::pair<int, int>> shown_cursor_at_;
  // Where the last run of cells left the terminal's cursor, when known.
  std::optional<std::pair<int, int>> terminal_cursor_at_;
  std::optional<CursorShape> shown_shape_;
  std::optional<bool> shown_visible_;
};

}  // namespace lenslog
