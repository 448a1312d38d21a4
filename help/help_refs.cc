// Neighbours lie strictly in their direction (a smaller or larger column for
// left and right, a smaller or larger row for up and down), so following
// them always ends.
#include "help/help_refs.h"

#include <cctype>
#include <climits>

#include "screen/colour.h"

namespace lenslog {
namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Only ASCII goes through toupper; codes from 128 up match only themselves.
uint8_t Upper(uint8_t c) { return c < 128 ? uint8_t(std::toupper(c)) : c; }

uint8_t LetterUnder(const ScreenRef& ref, const VideoMemory& video) {
  for (int c = ref.col; c < ref.col + ref.width && c <= kCols; ++c) {
    const uint8_t ch = video.at(ref.row, c).ch;
    if (ch != ' ' && ch != 0) return ch;
  }
  return ' ';
}

uint8_t HighlightOf(const HelpRef& ref, uint8_t normal) {
  const uint8_t h = (ref.flags & kRefUseHighlight) ? ref.highlight : ModifyColour(normal, ref.flags);
  // A highlight equal to the normal colour could not be seen, so it is reversed.
  return h == normal ? ReverseAttr(normal) : h;
}

bool InDirection(const ScreenRef& from, const ScreenRef& to, HelpDir dir) {
  switch (dir) {
    case HelpDir::kLeft: return to.col < from.col;
    case HelpDir::kRight: return to.col > from.col;
    case HelpDir::kUp: return to.row < from.row;
    case HelpDir::kDown: return to.row > from.row;
  }
  return false;
}

bool Overlap(const ScreenRef& a, const ScreenRef& b) {
  // Touching is not overlapping: columns 5 to 7 and a reference starting at 8 fail because 8 < 8
  // is false.
  return a.col < b.col + b.width && b.col < a.col + a.width;
}

int Square(int v) { return v * v; }

// How near `to` lies for the preferred choice (lower is nearer); INT_MAX
// when it is not a candidate: the same row for left and right, overlapping
// columns for up and down.
int PreferredDistance(const ScreenRef& from, const ScreenRef& to, HelpDir dir) {
  if (!InDirection(from, to, dir)) return INT_MAX;
  if (dir == HelpDir::kLeft || dir == HelpDir::kRight) {
    return to.row == from.row ? std::abs(to.col - from.col) : INT_MAX;
  }
  if (!Overlap(from, to)) return INT_MAX;
  // A row weighs 160, more than the 79 columns two references can lie apart, so the nearer row
  // wins: one row down and 30 columns off scores 190, two rows straight down 320.
  return std::abs(to.row - from.row) * (2 * kCols) + std::abs(to.col - from.col);
}

int FallbackDistance(const ScreenRef& from, const ScreenRef& to, HelpDir dir) {
  if (!InDirection(from, to, dir)) return INT_MAX;
  return Square(to.row - from.row) + Square(to.col - from.col);
}

int Nearest(const std::vector<ScreenRef>& refs, int from, HelpDir dir,
            int (*distance)(const ScreenRef&, const ScreenRef&, HelpDir)) {
  int best = -1, best_d = INT_MAX;
  for (int i = 0; i < int(refs.size()); ++i) {
    const int d = distance(refs[size_t(from)], refs[size_t(i)], dir);
    // Strictly less keeps the first of equally near references, and a non-candidate at INT_MAX
    // leaves best at -1.
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

HelpDir Opposite(HelpDir d) {
  switch (d) {
    case HelpDir::kLeft: return HelpDir::kRight;
    case HelpDir::kRight: return HelpDir::kLeft;
    case HelpDir::kUp: return HelpDir::kDown;
    case HelpDir::kDown: return HelpDir::kUp;
  }
  return d;
}

}  // namespace

HelpPlace PlaceHelpWindow(const HelpWindow& w, int row, int col, int width) {
  const int h = w.height, v = w.width;
  // The upper bounds keep the whole window on the screen: a height of 10 limits top to 16.
  if (w.fixed) return {Clamp(w.top, 1, kRows - h + 1), Clamp(w.left, 1, kCols - v + 1)};
  HelpPlace p;
  // Right of the field is tried first, then left, then the middle. A 30-column window goes to
  // columns 15 to 44 for a field at 10 of width 5; for a field at 60 of width 10 it would end at
  // 99, so it takes 30 to 59.
  if (col + width + v - 1 <= kCols) p.left = col + width;
  else if (col - v < 1) p.left = 41 - v / 2;
  else p.left = col - v;
  // The order here is below, above, middle. With the field in row 12, a height of 20 fits neither
  // way, so the window starts at 3 and spans the field's row.
  if (row + h <= kRows) p.top = row + 1;
  else if (row - h < 1) p.top = 13 - h / 2;
  else p.top = row - h;
  return p;
}

std::vector<ScreenRef> LayOutRefs(const HelpWindow& w, HelpPlace place, const VideoMemory& video) {
  std::vector<ScreenRef> out;
  if (w.short_ref) return out;
  for (const HelpRef& ref : w.refs) {
    ScreenRef s;
    s.row = place.top + ref.row - 1;
    s.col = place.left + ref.col - 1;
    s.width = ref.width;
    // Colours and letters are read from video as it stands, so the window must be drawn, and no
    // reference highlighted, before this call.
    s.normal = video.at(s.row, s.col).attr;
    s.highlight = HighlightOf(ref, s.normal);
    s.letter = Upper(ref.letter == ' ' ? LetterUnder(s, video) : ref.letter);
    s.target = ref.target;
    out.push_back(std::move(s));
  }
  // A separate pass, since a neighbour may come later in the list. FallbackDistance is used only
  // when the preferred rule finds nothing.
  for (int i = 0; i < int(out.size()); ++i) {
    for (HelpDir d : {HelpDir::kLeft, HelpDir::kRight, HelpDir::kUp, HelpDir::kDown}) {
      int n = Nearest(out, i, d, PreferredDistance);
      if (n < 0) n = Nearest(out, i, d, FallbackDistance);
      out[size_t(i)].next[int(d)] = n;
    }
  }
  return out;
}

int MoveSelection(const std::vector<ScreenRef>& refs, int from, HelpDir dir) {
  if (refs[size_t(from)].next[int(dir)] >= 0) return refs[size_t(from)].next[int(dir)];
  // Nothing lies that way, so the selection wraps by walking the opposite way to its end: with
  // references at columns 5, 20 and 40 of one row, right from 40 passes 20 and stops at 5.
  int at = from;
  for (size_t steps = 0; steps < refs.size(); ++steps) {
    const int n = refs[size_t(at)].next[int(Opposite(dir))];
    if (n < 0) break;
    at = n;
  }
  return at;
}

int FindByLetter(const std::vector<ScreenRef>& refs, int from, uint8_t key) {
  const uint8_t letter = Upper(key);
  const int n = int(refs.size());
  // The search starts after from and tests from itself last, so repeated presses cycle through
  // references sharing a letter. An empty list skips the loop and with it the division by zero.
  for (int k = 1; k <= n; ++k) {
    const int i = (from + k) % n;
    if (refs[size_t(i)].letter == letter) return i;
  }
  return -1;
}

}  // namespace lenslog

