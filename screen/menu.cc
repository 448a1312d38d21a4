// Menu fields: a bar over the menu's items, moved by the items' places on
// the display, by list order and by first letters.
#include <algorithm>
#include <cctype>

#include "base/collate.h"
#include "picture/picture.h"
#include "platform/bell.h"
#include "screen/field_keys.h"
#include "screen/field_run.h"

namespace lenslog {
namespace {

// Only characters count, not colours; positions off the display are skipped, so an area wholly
// outside it is blank.
bool AreaBlank(int row, int col, int rows, int cols) {
  for (int r = row; r < row + rows && r <= kRows; ++r)
    for (int c = col; c < col + cols && c <= kCols; ++c)
      if (r >= 1 && c >= 1 && Video().at(r, c).ch != ' ') return false;
  return true;
}

// Runs the bar over one menu. Run() picks a start item, then for each key either leaves through
// Choose(), Back() or ForwardWithoutChoice(), or looks for the next item that is not blank on the
// display. Items are indexed from 0 here, while Choice() reports them from 1. Moving the bar does
// not touch the menu's variable; only Choose() stores to it.
class MenuRun {
 public:
  explicit MenuRun(FieldRun& f) : f_(f), items_(f.entry.items) {}

  Leave Run();

 private:
  int count() const { return int(items_.size()); }
  const Element& item(int i) const { return f_.screen.element(items_[std::size_t(i)].element); }
  bool Empty(int i) const {
    const MenuItemPlace& p = items_[std::size_t(i)];
    return AreaBlank(p.row, p.col, 1, p.width);
  }
  int FirstNonEmptyFrom(int i) const;
  KeyCode HotKey(int i) const;
  int StartItem() const;
  void Paint(int i, bool selected) const;
  // Moves the bar one step by `key` from `from`; kNoItem when the key has no
  // such step.
  int Step(KeyCode key, int from) const;
  int Follow(int from, int MenuItemPlace::*link) const;
  int Search(KeyCode key, int from) const;
  Leave Choose(int i);
  Leave Back(int entered);
  Leave ForwardWithoutChoice();
  void SetHelpTopic(int i);

  FieldRun& f_;
  const std::vector<MenuItemPlace>& items_;
};

// Tries each item once, from `i` on and round past the end, and gives kNoItem if the whole menu is
// blank.
int MenuRun::FirstNonEmptyFrom(int i) const {
  for (int k = 0; k < count(); ++k) {
    const int j = (i + k) % count();
    if (!Empty(j)) return j;
  }
  return kNoItem;
}

// A hot key given as a nonzero number is a key code; otherwise the first character of its text is
// used. Without one, the first nonblank letter of the item serves. Codes below 256 are put in
// upper case, as Search() does with the typed key, so case does not matter.
KeyCode MenuRun::HotKey(int i) const {
  const Element& e = item(i);
  if (!e.hot_key.none()) {
    const int32_t n = RefNumber(e.hot_key, f_.screen.data, 0);
    const std::string t = RefText(e.hot_key, f_.screen.data);
    const KeyCode k = n != 0 ? KeyCode(n) : (t.empty() ? 0 : KeyCode(uint8_t(t[0])));
    return k < 256 ? KeyCode(UpperCase(uint8_t(k))) : k;
  }
  const std::size_t p = e.text.find_first_not_of(' ');
  return p == std::string_view::npos ? 0 : KeyCode(UpperCase(uint8_t(e.text[p])));
}

int MenuRun::StartItem() const {
  int start = 0;
  if (f_.var != nullptr) {
    const std::string value = f_.var->GetText();
    for (int i = 0; i < count(); ++i) {
      std::string text(item(i).text);
      // Items are compared at the variable's length, padded or cut: with a length of 5, "Open"
      // becomes "Open " and "Opening" becomes "Openi". With no match the search starts at the
      // first item.
      text.resize(value.size(), ' ');
      if (text == value) {
        start = i;
        break;
      }
    }
  }
  return FirstNonEmptyFrom(start);
}

void MenuRun::Paint(int i, bool selected) const {
  const MenuItemPlace& p = items_[std::size_t(i)];
  Recolour(p.row, p.col, p.width, selected ? f_.screen.selected[p.element] : f_.screen.attr[p.element]);
}

// Walks a link to the end of its chain, or to the last item before it comes back to `from`. The
// count limits the walk if the links form a ring that leaves `from` out.
int MenuRun::Follow(int from, int MenuItemPlace::*link) const {
  int at = from;
  for (int k = 0; k < count(); ++k) {
    const int next = items_[std::size_t(at)].*link;
    if (next == kNoItem || next == from) break;
    at = next;
  }
  return at;
}

// Starts after the current item, so pressing a letter shared by several items steps from one to
// the next.
int MenuRun::Search(KeyCode key, int from) const {
  const KeyCode wanted = key < 256 ? KeyCode(UpperCase(uint8_t(key))) : key;
  for (int k = 1; k < count(); ++k) {
    const int j = (from + k) % count();
    if (!Empty(j) && HotKey(j) == wanted) return j;
  }
  return kNoItem;
}

// Up and Down follow the stored links, where wrapping is already worked in; Tab and Shift-Tab go
// by list order and apply kWrap here. Left and Right do not yield kNoItem, since Follow() returns
// at least `from`.
int MenuRun::Step(KeyCode key, int from) const {
  const MenuItemPlace& p = items_[std::size_t(from)];
  const bool wrap = f_.options() & kWrap;
  switch (key) {
    case keys::kUp: return p.up;
    case keys::kDown: return p.down;
    case keys::kLeft: return p.left != kNoItem ? p.left : Follow(from, &MenuItemPlace::right);
    case keys::kRight: return p.right != kNoItem ? p.right : Follow(from, &MenuItemPlace::left);
    case keys::kTab: return from + 1 < count() ? from + 1 : (wrap ? 0 : kNoItem);
    case keys::kShiftTab: return from > 0 ? from - 1 : (wrap ? count() - 1 : kNoItem);
    default: return kNoItem;
  }
}

Leave MenuRun::Choose(int i) {
  // An alert key comes in as Enter, so only this flag tells it from a real choice. In a
  // run-through no key was read and the flag is an old one.
  if (AlertEnded() && !f_.run_through()) {
    // Not chosen; the item under the bar is what UpdateFields takes.
    f_.entry.pending_text = std::string(item(i).text);
    KeyReading().choice = 0;
    return Leave::kForward;
  }
  f_.entry.pending_text.reset();
  KeyReading().choice = i + 1;
  if (f_.var != nullptr) f_.var->SetText(item(i).text);
  // DisplayMenu() looks the item up by the variable's value, so the variable must be stored first.
  DisplayMenu(f_);
  return Leave::kForward;
}

Leave MenuRun::Back(int entered) {
  if (entered != kNoItem && f_.var != nullptr) DisplayMenu(f_);
  KeyReading().choice = 0;
  return Leave::kBackward;
}

// The item's own topic, else the menu's, else the screen's.
void MenuRun::SetHelpTopic(int i) {
  for (const Ref* topic : {&item(i).help, &f_.element.help}) {
    const std::string text = RefText(*topic, f_.screen.data);
    if (text.find_first_not_of(' ') != std::string::npos) {
      f_.screen.current_help = text;
      return;
    }
  }
  f_.screen.current_help = f_.screen.screen_help;
}

Leave MenuRun::ForwardWithoutChoice() {
  KeyReading().choice = 0;
  return Leave::kForward;
}

Leave MenuRun::Run() {
  int bar = count() > 0 ? StartItem() : kNoItem;
  // An empty or wholly blank menu is passed over as not visited.
  if (bar == kNoItem) {
    f_.entry.visited = false;
    return ForwardWithoutChoice();
  }
  const int entered = bar;
  for (;;) {
    // While the key is awaited Choice() already gives the item under the bar; each way out sets it
    // again.
    KeyReading().choice = bar + 1;
    // Must come before ReadFieldKey(), which decides by the current topic whether F1 goes to the
    // help.
    SetHelpTopic(bar);
    const MenuItemPlace& place = items_[std::size_t(bar)];
    Video().cursor().row = place.row;  // placed, shown or hidden as it was
    Video().cursor().col = place.col;
    KeyCode key = keys::kEnter;
    if (!f_.run_through()) {
      Paint(bar, true);
      key = ReadFieldKey();
      Paint(bar, false);
    }
    switch (key) {
      case keys::kEnter: return Choose(bar);
      case keys::kEsc: return Back(entered);
      case keys::kHome:
        bar = 0;
        key = keys::kTab;
        // `continue` goes back to the key loop with the bar on the first item. If that item is
        // blank, the code below moves on from it as Tab; End does the same backwards with
        // Shift-Tab.
        if (!Empty(bar)) continue;
        break;
      case keys::kEnd:
        bar = count() - 1;
        key = keys::kShiftTab;
        if (!Empty(bar)) continue;
        break;
      default:
        break;
    }
    const bool moving = key == keys::kUp || key == keys::kDown || key == keys::kLeft || key == keys::kRight ||
                        key == keys::kTab || key == keys::kShiftTab;
    int next = bar;
    // Steps on over blank items. The limit ends the search where links lead round among blank
    // items only.
    for (int guard = 0; guard <= count(); ++guard) {
      const int step = moving ? Step(key, next) : Search(key, next);
      if (step == kNoItem) {
        next = kNoItem;
        break;
      }
      next = step;
      if (!Empty(next)) break;
    }
    if (next == kNoItem || (moving && Empty(next))) {
      if (!moving) {
        Beep();
        continue;
      }
      if (key == keys::kUp || key == keys::kShiftTab) return Back(entered);
      // With kWrap, Down with nowhere to go chooses the item under the bar instead of leaving
      // without a choice.
      if (key == keys::kDown && (f_.options() & kWrap)) return Choose(bar);
      if (key == keys::kDown || key == keys::kTab) return ForwardWithoutChoice();
      // Left or Right found only blank items: the bar stays.
      continue;
    }
    bar = next;
    if (!moving && (f_.options() & kChooseOnHotKey)) return Choose(bar);
  }
}

}  // namespace

Leave RunMenu(FieldRun& f) { return MenuRun(f).Run(); }

// Finds the item whose text, fitted to the variable's length, equals the variable, and shows the
// item's own value text if it has one, else the item text. Without a match the display is left as
// it is.
void DisplayMenu(FieldRun& f) {
  const Picture* pic = f.picture();
  if (pic == nullptr || f.var == nullptr) return;
  const std::string value = f.var->GetText();
  for (const MenuItemPlace& p : f.entry.items) {
    const Element& e = f.screen.element(p.element);
    std::string text(e.text);
    text.resize(value.size(), ' ');
    if (text != value) continue;
    const std::string shown = e.value.none() ? std::string(e.text) : RefText(e.value, f.screen.data);
    PutText(f.row, f.col, FormatText(*pic, shown), f.attr, false);
    return;
  }
}

}  // namespace lenslog
