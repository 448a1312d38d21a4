#include "app/browse.h"

#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "app/equipment_form.h"
#include "app/find.h"
#include "app/procedures.h"
#include "engine/ops/file_scan.h"
#include "engine/ops/file_sum.h"
#include "engine/ops/memory_aids.h"
#include "engine/ops/records.h"
#include "engine/ops/sequence.h"
#include "platform/bell.h"
#include "platform/ctrl_break.h"
#include "platform/keyboard.h"
#include "screen/colour.h"
#include "screen/entry.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

// How long the locator waits for the next key of a word typed quickly.
constexpr int kLocatorPauseHundredths = 50;
// The memory aids of a browse: a quarter of what fits.
constexpr double kAidShare = 0.25;

struct Entry {
  uint32_t record = 0;
  ItmRecord fields{};  // the record as it was read onto the page
};

bool IsCharacter(KeyCode key) {
  return key >= 32 && key <= 254;
}
bool IsTypeAhead(KeyCode key) {
  return IsCharacter(key) || key == keys::kBackspace;
}

class Browse {
 public:
  explicit Browse(const BrowseTable& table) : t_(table) { PutItemPictures(data_); }

  void Run();

 private:
  bool has_total() const { return t_.present_value_element != kNoElement; }
  const Entry* Selected() const {
    return selector_ >= 1 && selector_ <= page_.size() ? &page_[selector_ - 1u] : nullptr;
  }

  // Counts the Present Value, the key's node cache read meanwhile.
  void CountPresentValue();
  void ShowPresentValue();

  // Reading onto the page.
  bool NextOne();
  bool PreviousOne();
  void PutKeyFields(const Entry& e);
  // Repeats the read up to a page of times, stopping at the first that
  // reads nothing.
  void ReadUpToAPage(bool (Browse::*read)()) {
    for (int i = 0; i < t_.page_size && (this->*read)(); ++i) {
    }
  }
  // Page steps.
  void FirstPage();
  void LastPage();
  void FillForward();
  void FillBackward();
  void AfterLastRow();
  void BeforeFirstRow();
  void FindTarget();
  void RefillAfterDelete();
  void ShowPage();
  void ShowEntry(const Entry& e, int cell);
  void BlankEntry(int cell);
  void Scroll(int lines);

  // The list.
  void EmptyList();
  void OnListKey(KeyCode key);
  bool Locator(KeyCode key);
  void Search();
  void Insert();
  void Change();
  void Remove();
  void TakeAdditions();
  void Find();
  std::string_view FindNextHolder();

  const BrowseTable& t_;
  std::array<Operand, kBrowseSlotCount> data_{};
  std::deque<Entry> page_;
  uint8_t selector_ = 1;
  std::string locator_;
  int64_t present_cents_ = 0;
  int16_t pending_ = 0;  // the action whose written record's cost is still to be added
  uint32_t target_ = 0;  // the record the next page display selects
  bool stay_ = true;
  bool leave_ = false;  // Ctrl-Esc from the find prompt
  std::string find_text_ = std::string(kFindTextLength, ' ');  // the last text looked for
};

void Browse::CountPresentValue() {
  Clear(ITM_FILE, -1);
  const int background = BackgroundAt(t_.list.row, t_.list.col);
  SetColourOverride(background, background);
  Buffer(ITM_FILE, kAidShare);
  Set(ITM_FILE);
  // The costs are summed from a mapping of the data file, on several
  // threads for a large one, while this thread reads the key's node cache;
  // a break pending, a file cut short and files that cannot be mapped leave
  // the sum to the walk of NEXT, which checks for a break at every record
  // and halts where NEXT halts. The notes are not read: their chains are
  // checked where they are shown.
  std::optional<int64_t> cents =
      SumAtOnce(ITM_FILE, kCostField, BreakPending, [this] { CacheKey(ITM_FILE, t_.key, kAidShare); });
  if (!cents) {
    // Summed apart: the walk keeps the sum where no visit need store it.
    int64_t walked = 0;
    NextToEnd(
        ITM_FILE,
        [&walked](const ScannedRecord& r) {
          walked += CostCents(r);
          BreakCheck();
        },
        Notes::kUnread);
    cents = walked;
  }
  present_cents_ += *cents;
  DropColourOverride();
  Release(ITM_FILE);
}

void Browse::ShowPresentValue() {
  if (has_total()) AssignDisplayText(t_.present_value_element, CentsText(present_cents_));
}

bool Browse::NextOne() {
  if (Eof(ITM_FILE) || Next(ITM_FILE) != ErrorCode::kNone) return false;
  page_.push_back({Pointer(ITM_FILE), ITM});
  if (page_.size() > size_t(t_.page_size)) page_.pop_front();
  return true;
}

bool Browse::PreviousOne() {
  if (Bof(ITM_FILE) || Previous(ITM_FILE) != ErrorCode::kNone) return false;
  page_.push_front({Pointer(ITM_FILE), ITM});
  if (page_.size() > size_t(t_.page_size)) page_.pop_back();
  return true;
}

void Browse::PutKeyFields(const Entry& e) {
  for (const ItmField& f : t_.key_fields)
    std::memcpy(f.in(ITM).data(), f.in(e.fields).data(), f.length);
}

void Browse::FirstPage() {
  page_.clear();
  Clear(ITM_FILE, -1);
  SetKey(ITM_FILE, t_.key);
  ReadUpToAPage(&Browse::NextOne);
  selector_ = 1;
  ShowPage();
}

void Browse::LastPage() {
  const uint8_t selector = selector_;
  page_.clear();
  Clear(ITM_FILE, 1);
  SetKey(ITM_FILE, t_.key);
  ReadUpToAPage(&Browse::PreviousOne);
  selector_ = selector;
  ShowPage();
}

void Browse::FillForward() {
  const bool was_empty = page_.empty();
  for (int i = 0; i < t_.page_size; ++i) {
    if (NextOne()) continue;
    // The end came before a page was read from an empty one: the last
    // page instead, so that the page is full whenever the file has a
    // page of records.
    if (was_empty) return LastPage();
    break;
  }
  ShowPage();
}

void Browse::FillBackward() {
  ReadUpToAPage(&Browse::PreviousOne);
  ShowPage();
}

// Positions the walk on the last entry of the page: the next NEXT reads the
// record after it.
void Browse::AfterLastRow() {
  PutKeyFields(page_.back());
  SetKeyValue(ITM_FILE, t_.key, page_.back().record);
  Next(ITM_FILE);
}

void Browse::BeforeFirstRow() {
  PutKeyFields(page_.front());
  SetKeyValue(ITM_FILE, t_.key, page_.front().record);
  Previous(ITM_FILE);
}

// A page from the record buffer's key value and the target record on.
void Browse::FindTarget() {
  SetKeyValue(ITM_FILE, t_.key, target_);
  if (target_ == 0) {
    Next(ITM_FILE);
    target_ = Pointer(ITM_FILE);
    Skip(ITM_FILE, -1);
  }
  page_.clear();
  FillForward();
}

void Browse::RefillAfterDelete() {
  const Entry first = page_.front();
  PutKeyFields(first);
  SetKeyValue(ITM_FILE, t_.key, first.record);
  page_.clear();
  FillForward();
}

void Browse::ShowPage() {
  uint8_t selector = selector_;
  for (size_t i = 0; i < page_.size(); ++i) {
    const Entry& e = page_[i];
    ShowEntry(e, int(i + 1));
    if (e.record == target_) {
      selector = uint8_t(i + 1);
      if (pending_ != 0) {
        present_cents_ += CostCents(e.fields);
        pending_ = 0;
      }
    }
  }
  for (int cell = int(page_.size()) + 1; cell <= t_.page_size; ++cell) BlankEntry(cell);
  selector_ = selector;
  target_ = 0;
  Clear(ITM_FILE);
}

void Browse::ShowEntry(const Entry& e, int cell) {
  for (const PageField& f : t_.page_fields) {
    if (f.cost) {
      AssignDisplayText(f.element, CentsText(CostCents(e.fields)), cell);
    } else {
      AssignDisplayText(f.element, f.field.in(e.fields), cell);
    }
  }
}

void Browse::BlankEntry(int cell) {
  Blank(t_.list.row + (cell - 1) * t_.lines_per_entry, t_.list.col, t_.lines_per_entry,
        t_.list.cols);
}

void Browse::Scroll(int lines) {
  lenslog::Scroll(t_.list.row, t_.list.col, t_.list.rows, t_.list.cols, lines);
}

// The file has no records: the form in add mode at once; the browse ends
// when it still has none.
void Browse::EmptyList() {
  Clear(ITM_FILE);
  ACTION = action::kAdd;
  pending_ = action::kAdd;
  Get(ITM_FILE, 0);
  DATA_UPD();
  TakeAdditions();
  target_ = LastFormAdditions().records > 0 ? LastFormAdditions().last : Pointer(ITM_FILE);
  FirstPage();
  if (page_.empty()) {
    stay_ = false;
    Select(kBrowseFirstPass);
  }
  pending_ = 0;
}

// What the add form wrote goes into the total at once, every record of it
// (the pending cost would only count the last).
void Browse::TakeAdditions() {
  const FormAdditions& added = LastFormAdditions();
  if (added.records == 0) return;
  if (has_total()) present_cents_ += added.cents;
  pending_ = 0;
}

// Returns true when the key was only typed ahead and is done with.
bool Browse::Locator(KeyCode key) {
  if (IsCharacter(key)) {
    if (locator_.size() < t_.locator_field.length) locator_ += char(key);
  } else if (key == keys::kBackspace) {
    if (!locator_.empty()) locator_.pop_back();
  } else {
    locator_.clear();
  }
  AssignDisplayText(t_.locator_element, locator_);
  SetCursor(t_.locator_row, t_.locator_col + int(locator_.size()));
  const std::span<char> field = t_.locator_field.in(ITM);
  std::memset(field.data(), ' ', field.size());
  std::memcpy(field.data(), locator_.data(), locator_.size());
  // With nothing typed there is nothing to search for, and no reason to
  // hold back the key's own action.
  if (locator_.empty()) return IsTypeAhead(key);
  const KeyCode waiting = Keys().WaitForKey(kLocatorPauseHundredths);
  if (waiting != keys::kNone && IsTypeAhead(waiting)) return true;
  Search();
  return IsTypeAhead(key);
}

// The first record at or after the typed value; past the last value, the
// last record.
void Browse::Search() {
  SetKeyValue(ITM_FILE, t_.key);
  const ErrorCode code = Next(ITM_FILE);
  if (Eof(ITM_FILE) && code != ErrorCode::kNone) {
    SetKey(ITM_FILE, t_.key);
    Previous(ITM_FILE);
  }
  target_ = Pointer(ITM_FILE);
  Skip(ITM_FILE, -1);
  page_.clear();
  FillForward();
}

void Browse::Insert() {
  Clear(ITM_FILE);
  ACTION = action::kAdd;
  pending_ = action::kAdd;
  Get(ITM_FILE, 0);
  DATA_UPD();
  const FormAdditions& added = LastFormAdditions();
  if (added.records > 0) {
    TakeAdditions();
    target_ = added.last;
    Get(ITM_FILE, target_);  // its key value places the page
    FindTarget();
  } else if (ACTION == 0) {
    target_ = Pointer(ITM_FILE);
    FindTarget();
  }
}

void Browse::Change() {
  const Entry* e = Selected();
  if (e != nullptr && Get(ITM_FILE, e->record) == ErrorCode::kNone) {
    ACTION = action::kChange;
    pending_ = 0;
    const int64_t old_cents = CostCents(ITM);
    DATA_UPD();
    if (ACTION != 0) return;
    // The buffer holds the record as written. Its new cost counts at once,
    // not when it is shown: a record whose key fields were blanked has left
    // the list but not the file.
    if (has_total()) present_cents_ += CostCents(ITM) - old_cents;
  }
  // Also when the record could not be read: the page is rebuilt where the
  // file stands.
  target_ = Pointer(ITM_FILE);
  FindTarget();
}

void Browse::Remove() {
  const Entry* e = Selected();
  if (e == nullptr || Get(ITM_FILE, e->record) != ErrorCode::kNone) return;
  ACTION = action::kDelete;
  pending_ = has_total() ? action::kDelete : 0;
  const int64_t old_cents = CostCents(ITM);
  DATA_UPD();
  if (ACTION != 0) return;
  if (has_total()) present_cents_ -= old_cents;
  const uint8_t selector = selector_;
  RefillAfterDelete();
  selector_ = selector;
}

// The find prompt covers the locator's row until Esc; Enter, F3 or Alt-F
// there finds the next record that holds its text, the prompt telling when
// the search wrapped or found nothing.
void Browse::Find() {
  std::string_view notice;
  for (;;) {
    KeyCode key;
    {
      std::array<Operand, kFindSlotCount> data{};
      PutItemPictures(data);
      data[kFindTextSlot] = Var::Text(find_text_);
      const Screen prompt = Screen::Open(*t_.find_prompt, data);
      AssignDisplayText(t_.find_notice_element, notice);
      Alert();
      for (KeyCode k : {keys::kEsc, keys::kCtrlEsc, keys::F(3), keys::Alt('F')}) Alert(k);
      Accept();
      key = LastKey();
      // A field ended by an alert key leaves its text to the procedure.
      if (key != keys::kEsc) UpdateFields();
    }  // the row as it was, for the page to be shown
    if (key == keys::kEsc) return;
    if (key == keys::kCtrlEsc) {
      leave_ = true;
      return;
    }
    notice = FindNextHolder();
  }
}

// From the record after the selected one, in the list's order.
std::string_view Browse::FindNextHolder() {
  const ItemMatcher matcher(find_text_);
  const Entry* selected = Selected();
  if (matcher.empty() || selected == nullptr) return "";
  const FindResult found =
      FindNext(ITM_FILE, t_.key, matcher, KeyPlace::Of(t_.key, selected->fields, selected->record));
  switch (found.outcome) {
    case FindOutcome::kStopped:
      BreakCheck();
      return "Stopped";
    case FindOutcome::kNotFound:
      Beep();
      return "Not found";
    case FindOutcome::kFound:
    case FindOutcome::kWrapped:
      Get(ITM_FILE, found.record);  // its key value places the page
      target_ = found.record;
      FindTarget();
      return found.outcome == FindOutcome::kWrapped ? "Wrapped" : "";
  }
  return "";
}

void Browse::OnListKey(KeyCode key) {
  if (key == keys::F(3) || key == keys::Alt('F')) {
    // The locator is emptied as by any other key; the row it shows on
    // comes back as it was when the prompt leaves.
    if (!locator_.empty()) Locator(key);
    return Find();
  }
  if (Locator(key)) return;
  switch (key) {
    case keys::kIns:
      return Insert();
    case keys::kEnter:
    case keys::kCtrlEnter:
      return Change();
    case keys::kDel:
      return Remove();
    case keys::kDown:
      AfterLastRow();
      if (NextOne()) {
        Scroll(t_.lines_per_entry);
        ShowEntry(page_.back(), selector_);
      }
      return;
    case keys::kUp:
      BeforeFirstRow();
      if (PreviousOne()) {
        Scroll(-t_.lines_per_entry);
        ShowEntry(page_.front(), selector_);
      }
      return;
    case keys::kPgDn:
      AfterLastRow();
      return FillForward();
    case keys::kPgUp:
      BeforeFirstRow();
      return FillBackward();
    case keys::kCtrlPgDn:
      LastPage();
      selector_ = uint8_t(page_.size());
      return;
    case keys::kCtrlPgUp:
      FirstPage();
      selector_ = 1;
      return;
    default:
      return;
  }
}

void Browse::Run() {
  data_[kSelectorSlot] = Var::Byte(&selector_);
  const int16_t entry_action = ACTION;
  const Screen screen = Screen::Open(*t_.screen, data_);
  HideCursor();
  if (has_total()) {
    CountPresentValue();  // requests the key cache too
  } else {
    CacheKey(ITM_FILE, t_.key, kAidShare);
  }
  FirstPage();
  for (;;) {
    BreakCheck();
    ACTION = entry_action;
    ShowPresentValue();
    if (NextField() == kBrowseList && page_.empty()) {
      EmptyList();
      continue;
    }
    Alert();
    Alert(keys::kCtrlEsc);
    Alert(keys::kCtrlEnter);
    Alert(keys::F(3));
    Alert(keys::Alt('F'));
    const int field = Accept();
    const KeyCode key = LastKey();
    if (key == keys::kCtrlEsc) break;
    if (field == kBrowseFirstPass) {
      if (key == keys::kEsc || !stay_) break;
    } else if (field == kBrowseLocatorStart) {
      Select(kBrowseList);
      locator_.clear();
      SetCursor(t_.locator_row, t_.locator_col);
    } else if (field == kBrowseList) {
      if (page_.empty()) {
        EmptyList();
      } else {
        OnListKey(key);
      }
      pending_ = 0;
      if (leave_) break;
    }
  }
  page_.clear();
  ReleaseKey(ITM_FILE, t_.key);
}

}  // namespace

void RunBrowse(const BrowseTable& table) {
  Browse(table).Run();
}

}  // namespace lenslog
