/*
 * Compares the video memory with a shadow copy of the terminal's picture and returns the escape
 * sequences and characters that bring the terminal up to date; it writes nothing itself. Frame
 * goes row by row and groups nearby changes into runs, Run sends each cell while recording it in
 * the shadow, and CursorChanges then settles the cursor. Since the shadow advances as the bytes
 * are built, the caller must send each returned string whole and in order, or call Invalidate.
 * Blank and Notice invalidate by themselves, so the next Frame clears and redraws.
 */
#include "platform/renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/cp437.h"
#include "platform/display.h"

namespace lenslog {

// Bit 0 of the index is blue, bit 1 green, bit 2 red, and bit 3 adds 0x55 to each part. Index 6
// breaks the pattern: it is brown, 0xAA5500, where the bits alone would give 0xAAAA00.
const std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Unchanged cells between two changed ones that are cheaper to send again
// than a new cursor position.
constexpr int kMaxGap = 4;

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() > end.size() && s.substr(s.size() - end.size()) == end;
}

bool IsMonochromeTerm(std::string_view term) {
  constexpr std::string_view kMono[] = {"dumb",  "vt52",  "vt100",     "vt102",
                                        "vt220", "vt320", "xterm-mono"};
  if (std::find(std::begin(kMono), std::end(kMono), term) != std::end(kMono)) return true;
  return EndsWith(term, "-mono");
}

}  // namespace

bool IsPlainVt(std::string_view term) {
  return term == "vt100" || term == "vt102" || term == "vt220";
}

namespace {

// A frame in a synchronised-update bracket, where the terminal has one.
std::string Synchronised(bool synchronised, std::string body) {
  if (!synchronised || body.empty()) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

void AppendNumber(int n, std::string& out) {
  out += std::to_string(n);
}

void CursorTo(int row, int col, std::string& out) {
  out += "\x1b[";
  AppendNumber(row, out);
  out += ';';
  AppendNumber(col, out);
  out += 'H';
}

void AppendRgb(uint32_t rgb, std::string& out) {
  AppendNumber(int(rgb >> 16), out);
  out += ';';
  AppendNumber(int((rgb >> 8) & 0xFF), out);
  out += ';';
  AppendNumber(int(rgb & 0xFF), out);
}

Cursor Clamped(Cursor c) {
  c.row = std::clamp(c.row, 1, kRows);
  c.col = std::clamp(c.col, 1, kCols);
  return c;
}

}  // namespace

RendererOptions ChooseRendererOptions(const char* term, const char* colorterm, const char* no_color,
                                      bool utf8_locale, bool ascii_asked) {
  RendererOptions options;
  const std::string_view colours = colorterm ? colorterm : "";
  const std::string_view term_name = term ? term : "";
  // Tested first, so NO_COLOR wins even when COLORTERM says truecolor.
  if ((no_color != nullptr && *no_color != '\0') || IsMonochromeTerm(term_name)) {
    options.colours = ColourMode::kMonochrome;
  } else if (colours == "truecolor" || colours == "24bit" || EndsWith(term_name, "-direct")) {
    options.colours = ColourMode::kTrueColour;
  }
  options.ascii = ascii_asked || !utf8_locale;
  options.synchronised = !IsPlainVt(term_name);
  return options;
}

void Renderer::Invalidate() {
  valid_ = false;
  sgr_.reset();
  shown_cursor_at_.reset();
  shown_shape_.reset();
  shown_visible_.reset();
}

void Renderer::UseTrueColour() {
  // A monochrome choice stays: a terminal's reply must not bring back colours the user turned off.
  if (options_.colours != ColourMode::kAnsi16) return;
  options_.colours = ColourMode::kTrueColour;
  // The shadow holds attributes, not the colours sent for them, so cells already drawn would
  // otherwise pass as unchanged.
  Invalidate();
}

std::string Renderer::Blank() {
  Invalidate();
  return Synchronised(options_.synchronised, "\x1b[0m\x1b[2J\x1b[?25l");
}

std::string Renderer::Notice(std::string_view text) {
  Invalidate();
  return Synchronised(options_.synchronised,
                      "\x1b[0m\x1b[H\x1b[2J\x1b[?25l" + std::string(text));
}

std::string Renderer::Frame(const VideoMemory& video) {
  std::string body;
  if (!valid_) body += "\x1b[0m\x1b[H\x1b[2J";
  const bool redraw_all = !valid_;
  bool cells_written = false;
  for (int row = 1; row <= kRows; ++row) {
    if (!redraw_all && RowUnchanged(video, row)) continue;
    auto changed = [&](int col) {
      return redraw_all || shown_[std::size_t((row - 1) * kCols + col - 1)] != video.at(row, col);
    };
    for (int col = 1; col <= kCols; ++col) {
      if (!changed(col)) continue;
      // With last at 10, a change at 15 joins the run, which resends the four cells between; a
      // change at 16 starts a new run. In a full redraw each row is one run.
      int last = col;
      for (int next = col + 1; next <= kCols && next - last <= kMaxGap + 1; ++next)
        if (changed(next)) last = next;
      Run(video, row, col, last, body);
      cells_written = true;
      col = last;
    }
  }
  valid_ = true;
  CursorChanges(Clamped(video.cursor()), cells_written, body);
  return Synchronised(options_.synchronised, std::move(body));
}

// Most waits find most rows as they were: one comparison of bytes each.
bool Renderer::RowUnchanged(const VideoMemory& video, int row) const {
  // memcmp equals a cell comparison only while Cell has no padding bytes; the assertion stops the
  // build otherwise.
  static_assert(std::has_unique_object_representations_v<lenslog::Cell>);
  return std::memcmp(&shown_[std::size_t((row - 1) * kCols)], &video.at(row, 1),
                     kCols * sizeof(lenslog::Cell)) == 0;
}

void Renderer::Run(const VideoMemory& video, int row, int first, int last, std::string& out) {
  CursorTo(row, first, out);
  for (int col = first; col <= last; ++col) {
    const lenslog::Cell& cell = video.at(row, col);
    Cell(cell, out);
    shown_[std::size_t((row - 1) * kCols + col - 1)] = cell;
  }
  // Where the terminal's cursor now stands, as long as no glyph that some
  // terminals draw wide can have moved it (and it did not stop at the edge).
  const bool plain = options_.ascii || video.at(row, last).ch < 0x80;
  // Forgotten first, so a run ending in the last column or on a non-ASCII glyph leaves no position
  // from an earlier run.
  terminal_cursor_at_.reset();
  if (plain && last < kCols) terminal_cursor_at_ = std::pair(row, last + 1);
}

void Renderer::Cell(const lenslog::Cell& cell, std::string& out) {
  const bool mono = options_.colours == ColourMode::kMonochrome;
  const uint8_t attr = mono ? MonochromeAttribute(cell.attr) : cell.attr;
  // Compared after the monochrome mapping, so different colours that map to one attribute share a
  // single sequence. An unset sgr_ differs from any value and forces one.
  if (sgr_ != attr) {
    Attribute(attr, out);
    sgr_ = attr;
  }
  if (mono && (attr & 0x77) == 0) {
    out += ' ';  // the monochrome screen shows nothing in this attribute
  } else if (options_.ascii) {
    out += Cp437ToAscii(cell.ch);
  } else {
    AppendUtf8(Cp437ToUnicode(cell.ch), out);
  }
}

void Renderer::Attribute(uint8_t attr, std::string& out) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  // The leading 0 clears what the last attribute set, such as blink or bold, so just the wanted
  // parts follow. In 16 colours 0x1E gives 0;93;44: foreground 14 is bright 6, ANSI 3, and
  // background 1 is ANSI 4.
  out += "\x1b[0";
  if (attr & 0x80) out += ";5";
  switch (options_.colours) {
    case ColourMode::kAnsi16:
      out += ';';
      AppendNumber((fg & 8 ? 90 : 30) + AnsiColour(fg & 7), out);
      out += ';';
      AppendNumber(40 + AnsiColour(bg), out);
      break;
    case ColourMode::kTrueColour:
      out += ";38;2;";
      AppendRgb(kVgaPalette[std::size_t(fg)], out);
      out += ";48;2;";
      AppendRgb(kVgaPalette[std::size_t(bg)], out);
      break;
    case ColourMode::kMonochrome:
      if (attr & 0x08) out += ";1";
      if ((attr & 0x77) == 0x01) out += ";4";
      if ((attr & 0x70) == 0x70) out += ";7";
      break;
  }
  out += 'm';
}

void Renderer::CursorChanges(const Cursor& cursor, bool cells_written, std::string& out) {
  if (cursor.visible) {
    // Writing cells moves the terminal's cursor: it goes back to its place
    // unless the last run ended just before it.
    const std::pair at(cursor.row, cursor.col);
    // terminal_cursor_at_ may date from an earlier frame, so it counts only when this frame wrote
    // cells.
    const bool in_place = cells_written ? terminal_cursor_at_ == at : shown_cursor_at_ == at;
    if (!in_place) CursorTo(cursor.row, cursor.col, out);
    shown_cursor_at_ = at;
    if (shown_shape_ != cursor.shape)
      out += cursor.shape == CursorShape::kHalfBlock ? "\x1b[1 q" : "\x1b[3 q";
    shown_shape_ = cursor.shape;
  }
  // The cells moved the terminal's cursor and no position was sent, so the next visible cursor is
  // placed afresh.
  if (cells_written && !cursor.visible) shown_cursor_at_.reset();
  if (shown_visible_ != cursor.visible) out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
  shown_visible_ = cursor.visible;
}

}  // namespace lenslog
