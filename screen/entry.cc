/*
 * Runs the fields of the current screen and moves data between their variables and the display.
 * Accept calls RunField, and the way the field was left picks AdvancePast, which ends the call, or
 * StepBack, which stays in the loop. The screen record holds the position: next is a zero-based
 * index, last_completed a one-based number, and the visited flags tell StepBack where it may
 * return. The range statements share ForRange; text left pending by an alert key is stored by
 * UpdateFields and dropped by EraseFields and DisplayFields.
 */
#include "screen/entry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "picture/picture.h"
#include "platform/bell.h"
#include "platform/halt.h"
#include "screen/field_run.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace lenslog {
namespace {

// A relative field number (below 0) resolved against the field last
// completed.
int Resolve(const ScreenRecord& s, int n) {
  if (n >= 0) return n;
  // With field 5 last completed, -16383 gives 6. The result may lie outside the screen's fields,
  // so the callers clamp it.
  return s.last_completed + (n + 16384);
}

// An index at or past the end means that no field follows: with 4 fields, index 2 gives 3 and
// index 4 gives 0.
int NumberOfNext(const ScreenRecord& s) {
  return s.next >= s.fields.size() ? 0 : int(s.next) + 1;
}

// After a field completed forward: the following field, or within a
// repeated group the group's first field again in the next cell.
void AdvancePast(ScreenRecord& s, int n) {
  RepeatGroup* g = GroupOf(s, s.field_element(n));
  if (g != nullptr && g->last_field == n) {
    const int cell = CurrentCell(s, *g);
    if (cell < g->cells) {
      SetCurrentCell(s, *g, cell + 1);
      s.next = std::size_t(g->first_field - 1);
      return;
    }
  }
  // n counts from 1 and next from 0, so n is already the index of the following field.
  s.next = std::size_t(n);
  // Passing the last field ends a run-through.
  if (s.next >= s.fields.size()) s.complete = false;
}

// After a field was left backward: the field it names, or the nearest
// visited field before it.
void StepBack(ScreenRecord& s, int n) {
  const Element& e = s.field_element(n);
  // A field number in back takes precedence over the group and the visited flags; one beyond the
  // last field means the last.
  if (e.back >= 1) {
    s.next = std::size_t(std::min<int>(e.back, s.field_count()) - 1);
    return;
  }
  RepeatGroup* g = GroupOf(s, e);
  // From the first field of a later cell, the way back leads to the group's last field in the cell
  // before.
  if (g != nullptr && g->first_field == n && CurrentCell(s, *g) > 1) {
    SetCurrentCell(s, *g, CurrentCell(s, *g) - 1);
    s.next = std::size_t(g->last_field - 1);
    return;
  }
  // With fields 1 to 3 visited and 4 skipped, going back from 5 lands on 3. If no earlier field
  // was visited, the first one is run.
  for (int k = n - 1; k >= 1; --k) {
    if (s.fields[std::size_t(k - 1)].visited) {
      s.next = std::size_t(k - 1);
      return;
    }
  }
  if (n == 1) Beep();
  s.next = 0;
}

Leave RunField(FieldRun& f) {
  switch (f.element.kind) {
    case ElementKind::kEntry: {
      const Picture* pic = f.picture();
      if (pic == nullptr) {
        // Accept has just set the flag; clearing it keeps StepBack from stopping on a field that
        // completes at once.
        f.entry.visited = false;
        return Leave::kForward;
      }
      return pic->picture_kind() == PictureKind::kString ? RunTextEntry(f) : RunNumberEntry(f);
    }
    case ElementKind::kMenu: return RunMenu(f);
    case ElementKind::kList: return RunList(f);
    case ElementKind::kPause: return RunPause(f);
    case ElementKind::kTextBox: return RunTextBox(f);
    default: return Leave::kForward;
  }
}

// Calls `act` for each field of a statement's range.
template <typename Act>
void ForRange(std::optional<int> first, std::optional<int> last, Act act) {
  ScreenRecord* s = CurrentScreen();
  if (s == nullptr || s->fields.empty()) return;
  int a = first ? Resolve(*s, *first) : 1;
  // Without last, a given first stands alone; without both, the range is the whole screen.
  int b = last ? Resolve(*s, *last) : (first ? a : s->field_count());
  if (a > b) std::swap(a, b);
  // Clamping comes after the swap. A range wholly beyond the last field ends up with a above b and
  // runs nothing: 8 to 9 on 5 fields becomes 8 to 5.
  a = std::max(a, 1);
  b = std::min(b, s->field_count());
  for (int n = a; n <= b; ++n) {
    const ElementKind k = s->field_element(n).kind;
    if (k == ElementKind::kPause || k == ElementKind::kList) continue;
    FieldRun f = MakeFieldRun(*s, n);
    act(f);
  }
}

bool IsPseudo(const FieldRun& f) { return f.element.kind == ElementKind::kEntry && f.picture() == nullptr; }

// Whether `shown` (the start of a field as the screen shows it) is what the
// field shows for `text`, its variable's text; the screen shows a 0x00 in a
// text as a blank.
bool ShowsText(std::string_view text, std::string_view shown) {
  if (text.size() < shown.size()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char ch = text[i] == '\0' ? ' ' : text[i];
    // Both forms are accepted because pending text may still hold the 0x00 itself, while text read
    // from the screen holds a blank.
    if (shown[i] != text[i] && shown[i] != ch) return false;
  }
  return true;
}

}  // namespace

int Accept() {
  ScreenRecord* s = CurrentScreen();
  if (s == nullptr) Halt("", ErrorCode::kNoOpenScreen);
  if (s->fields.empty()) return 0;
  // Fields strictly between the last completed one and the one about to run were jumped over, so
  // they lose their visited flag and StepBack passes them by. Going from 2 to 6 clears 3, 4 and 5.
  const int to_run = s->next >= s->fields.size() ? s->field_count() : int(s->next) + 1;
  const int lo = std::min(to_run, s->last_completed), hi = std::max(to_run, s->last_completed);
  if (hi - lo > 1)
    for (int k = lo + 1; k < hi; ++k) s->fields[std::size_t(k - 1)].visited = false;
  for (;;) {
    // Past the end, the last field is run again.
    if (s->next >= s->fields.size()) s->next = s->fields.size() - 1;
    const int n = int(s->next) + 1;
    FieldEntry& entry = s->fields[s->next];
    entry.visited = true;
    FieldRun f = MakeFieldRun(*s, n);
    const std::string topic = RefText(f.element.help, s->data);
    // A field without a help topic falls back to the screen's; ReadFieldKey looks this up when F1
    // is pressed.
    s->current_help = AllBlank(topic) ? s->screen_help : topic;
    SetLastArea({f.row, f.col, f.width});
    // Set before the field runs, so FieldCompleted and relative numbers refer to this field even
    // while it is being edited or if it is left backward.
    s->last_completed = n;
    if (RunField(f) == Leave::kForward) {
      AdvancePast(*s, n);
      return n;
    }
    StepBack(*s, n);
  }
}

int FieldCompleted() {
  const ScreenRecord* s = CurrentScreen();
  return s ? s->last_completed : 0;
}

int NextField() {
  const ScreenRecord* s = CurrentScreen();
  return s ? NumberOfNext(*s) : 0;
}

void Select(int field) {
  ScreenRecord* s = CurrentScreen();
  if (s == nullptr || s->fields.empty()) return;
  const int n = field == 0 ? s->last_completed : Resolve(*s, field);
  // A number outside the screen goes to the nearest end rather than being refused.
  const int chosen = std::clamp(n, 1, s->field_count());
  if (chosen == s->last_completed) s->complete = false;
  s->next = std::size_t(chosen - 1);
}

void SelectRunThrough() {
  if (ScreenRecord* s = CurrentScreen()) s->complete = true;
  KeyReading().last_key = 0;
}

void EraseFields(std::optional<int> first, std::optional<int> last) {
  ForRange(first, last, [](FieldRun& f) {
    if (IsPseudo(f)) return;
    // A field without a variable keeps its value in its own entry, as text and as a number.
    if (f.var != nullptr) {
      f.var->Clear();
    } else {
      f.entry.own_text.clear();
      f.entry.own_value = 0;
    }
    // Pending text left here would be stored by a later UpdateFields and bring the erased value
    // back.
    f.entry.pending_text.reset();
    const int rows = f.element.kind == ElementKind::kTextBox ? f.element.rows : 1;
    for (int r = 0; r < rows; ++r) PutText(f.row + r, f.col, std::string(std::size_t(f.width), ' '), f.attr, false);
  });
}

void DisplayFields(std::optional<int> first, std::optional<int> last) {
  ForRange(first, last, [](FieldRun& f) {
    if (IsPseudo(f)) return;
    f.entry.pending_text.reset();
    switch (f.element.kind) {
      case ElementKind::kTextBox: DisplayTextBox(f); break;
      case ElementKind::kMenu: DisplayMenu(f); break;
      default: ShowField(f); break;
    }
  });
}

// Takes the value from the pending text if there is some, otherwise from the display, and stores
// it only where it differs from what the variable would show.
void UpdateFields(std::optional<int> first, std::optional<int> last) {
  ForRange(first, last, [](FieldRun& f) {
    if (IsPseudo(f)) return;
    if (f.element.kind == ElementKind::kMenu) {
      // A menu shows the item under its bar.
      if (f.entry.pending_text) StoreFieldText(f, *f.entry.pending_text);
      f.entry.pending_text.reset();
      return;
    }
    std::string shown;
    if (f.entry.pending_text) {
      shown = *f.entry.pending_text;
      f.entry.pending_text.reset();
    } else if (f.element.kind == ElementKind::kTextBox) {
      shown = TextBoxScreenText(f);
    } else {
      // Reads the characters back from video memory, stopping at the screen's right edge.
      for (int c = f.col; c < f.col + f.width && c <= kCols; ++c) shown.push_back(char(Video().at(f.row, c).ch));
    }
    // A field that shows what its variable holds leaves the variable's bytes
    // as they are; characters beyond what is shown stay as they are too.
    const Picture* pic = f.picture();
    // pic is not null here: text boxes are tested first, and entry fields without a picture have
    // returned above.
    if (f.element.kind == ElementKind::kTextBox || pic->picture_kind() == PictureKind::kString) {
      std::string text = FieldText(f);
      if (text.size() < shown.size()) text.resize(shown.size(), ' ');
      if (ShowsText(text, shown)) return;
      // Replaces just the part that was shown: "ABCDEF" in a field of width 4 now showing "ABXD"
      // becomes "ABXDEF".
      text.replace(0, shown.size(), shown);
      StoreFieldText(f, text);
    } else if (shown != Format(*pic, FieldNumber(f))) {
      StoreFieldNumber(f, Read(*pic, shown));
    }
  });
}

}  // namespace lenslog
