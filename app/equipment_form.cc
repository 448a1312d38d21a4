// The equipment form: every field of one equipment record and its notes,
// for adding, changing or deleting it.
#include "app/equipment_form.h"

#include <array>
#include <string>

#include "app/form_message.h"
#include "app/item_screens.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "app/screen_builder.h"
#include "base/decimal.h"
#include "base/errors.h"
#include "engine/ops/records.h"
#include "picture/picture.h"
#include "platform/bell.h"
#include "screen/entry.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

// Field numbers.
constexpr int kFirstPass = 1;
constexpr int kDeptField = 2;
constexpr int kWriteStep = 18;
constexpr int kConfirmation = 19;

// The data area: the pictures, then the variables of the fields. The date
// and the cost are edited as numbers and go back into the record buffer's
// text and packed decimal at the write step, when they were changed: a
// record opened and saved keeps its bytes.
enum FormSlot : uint16_t {
  kDept = kFirstOwnSlot,
  kMake,
  kModel,
  kSn,
  kDisc,
  kPurchased,
  kCost,
  kVender,
  kContact,
  kAddress1,
  kAddress2,
  kCity,
  kState,
  kZip,
  kPhone,
  kNotes,
  kSlotCount,
};

struct FormData {
  int32_t purchased = 0;  // day number, 0: none
  double cost = 0;
  int32_t loaded_purchased = 0;  // as read from the record buffer
  double loaded_cost = 0;
  std::array<Operand, kSlotCount> data{};

  FormData() {
    PutItemPictures(data);
    data[kDept] = Var::Text(ITM.DEPT);
    data[kMake] = Var::Text(ITM.MAKE);
    data[kModel] = Var::Text(ITM.MODEL);
    data[kSn] = Var::Text(ITM.SN);
    data[kDisc] = Var::Text(ITM.DISC);
    data[kPurchased] = Var::Long(&purchased);
    data[kCost] = Var::Real(&cost);
    data[kVender] = Var::Text(ITM.VENDER);
    data[kContact] = Var::Text(ITM.CONTACT);
    data[kAddress1] = Var::Text(ITM.ADDRESS1);
    data[kAddress2] = Var::Text(ITM.ADDRESS2);
    data[kCity] = Var::Text(ITM.CITY);
    data[kState] = Var::Text(ITM.STATE);
    data[kZip] = Var::Text(ITM.ZIP);
    data[kPhone] = Var::Text(ITM.PHONE);
    // The box that edits the notes records its width in the data file's
    // header, written with the next record change.
    data[kNotes] = Var::Memo(ITM_NOTES, &ITM_FILE.header().memo_width);
  }
  void Load() {
    purchased =
        int32_t(Read(pictures::Date1(), std::string_view(ITM.PURCHASED, sizeof ITM.PURCHASED)));
    cost = double(CostCents(ITM)) / 100;
    loaded_purchased = purchased;
    loaded_cost = cost;
  }
  void Store() const {
    if (purchased != loaded_purchased) {
      const std::string date = purchased == 0 ? std::string(sizeof ITM.PURCHASED, ' ')
                                              : Format(pictures::Date1(), purchased);
      date.copy(ITM.PURCHASED, sizeof ITM.PURCHASED);
    }
    if (cost != loaded_cost) SetCostCents(ITM, Decimal::FromDouble(cost, 2).ToCents());
  }
};

struct FormScreen {
  BuiltScreen screen;
  uint16_t message = 0;
};

constexpr uint8_t kFrame = kBrightBlue;
constexpr uint8_t kPanel = kBlackOnCyan;
constexpr uint8_t kField = kBlueOnCyan;
constexpr uint8_t kEditing = kCyanOnBlue;

void Field(ScreenBuilder& b, int row, int col, uint16_t picture, uint16_t slot, uint16_t options) {
  b.Add({.kind = kEntry, .options = options, .colour = kField, .row = uint8_t(row),
         .col = uint8_t(col), .selected_colour = kEditing, .picture = Slot(picture),
         .variable = Slot(slot)});
}

// A panel of blanks with its title above it and a one-column shadow.
void Panel(ScreenBuilder& b, int title_row, std::string title, int rows) {
  b.TextRows(title_row + 1, 6, rows, kPanel, ScreenBuilder::Run(' ', 70));
  b.TextRows(title_row + 1, 76, rows, kWhite, "\xB0");
  b.Text(title_row, 6, kPanel, std::move(title));
}

FormScreen BuildForm() {
  ScreenBuilder b;
  // The frame, open on the top row for the message.
  b.Text(1, 1, kFrame, "\xC9" + ScreenBuilder::Run('\xCD', 23));
  b.Text(1, 57, kFrame, ScreenBuilder::Run('\xCD', 23) + "\xBB");
  b.Text(1, 25, kBlack, " ");
  b.Text(1, 56, kBlack, " ");
  const uint16_t sides = b.Repeat(23);
  b.Text(2, 1, kFrame, "\xBA", sides);
  b.Text(2, 80, kFrame, "\xBA", sides);
  b.Text(25, 1, kFrame, "\xC8" + ScreenBuilder::Run('\xCD', 78) + "\xBC");
  b.TextRows(2, 2, 23, kBrightWhiteOnBlue, ScreenBuilder::Run('\xB0', 78));
  const uint16_t message = b.Add({.kind = kText, .colour = kYellow, .row = 1, .col = 26,
                                  .slot_length = 30});

  Panel(b, 3, " EQUIPMENT ", 6);
  b.Text(4, 6, kPanel, "Dept :");
  b.Text(5, 6, kPanel, "Make :");
  b.Text(6, 6, kPanel, "Model:");
  b.Text(7, 6, kPanel, "Serial Number:");
  b.Text(8, 6, kPanel, "Brief Description:");
  b.Text(9, 6, kPanel, "Date Purchased:");
  b.Text(9, 56, kPanel, "Cost:");
  Panel(b, 11, " VENDORS ", 6);
  b.Text(12, 6, kPanel, "Company Name:");
  b.Text(13, 6, kPanel, "Person To Contact:");
  b.Text(14, 6, kPanel, "Address One:");
  b.Text(15, 6, kPanel, "Address Two:");
  b.Text(16, 6, kPanel, "City:");
  b.Text(16, 43, kPanel, "State:");
  b.Text(16, 52, kPanel, "Zip Code:");
  b.Text(17, 6, kPanel, "Telephone:");
  Panel(b, 19, " NOTES ", 4);

  constexpr uint16_t kText = kUpperCase | kLeftJustify;
  b.Add({.kind = kEntry, .row = 1, .col = 56});
  Field(b, 4, 12, kPicS10, kDept, kRequired | kText | kOverwrite);
  Field(b, 5, 12, kPicS15, kMake, kText);
  Field(b, 6, 12, kPicS15, kModel, kText);
  Field(b, 7, 20, kPicS30, kSn, kText);
  Field(b, 8, 24, kPicS25, kDisc, kText);
  Field(b, 9, 21, kPicDate, kPurchased, kText | kNumLock | kOverwrite);
  Field(b, 9, 61, kPicCost, kCost, kNumLock);
  Field(b, 12, 19, kPicS30, kVender, kText);
  Field(b, 13, 24, kPicS30, kContact, kText);
  Field(b, 14, 18, kPicS30, kAddress1, kText);
  Field(b, 15, 18, kPicS30, kAddress2, kText);
  Field(b, 16, 11, kPicS30, kCity, kText);
  Field(b, 16, 49, kPicS2, kState, kText);
  Field(b, 16, 61, kPicS15, kZip, kLeftJustify | kNumLock);
  Field(b, 17, 16, kPicS20, kPhone, kLeftJustify);
  b.Add({.kind = kTextBox, .options = kUpperCase | kWordWrap, .colour = kField, .row = 20, .col = 6,
         .selected_colour = kEditing, .variable = Slot(kNotes), .rows = 4, .cols = 70});
  b.Add({.kind = kEntry, .row = 20, .col = 76});
  b.Add({.kind = kPause, .colour = kBlackOnBlue, .row = 20, .col = 76,
         .selected_colour = kBlackOnBlue, .variable = Txt("")});
  return {b.Finish({.colour = kBlackOnBlue,
                    .rows = 25,
                    .cols = 80,
                    .top = Num(1),
                    .left = Num(1),
                    .help = Txt("DATA")}),
          message};
}

const FormScreen& Form() {
  static const FormScreen form = BuildForm();
  return form;
}

FormAdditions additions;

// Fields completed one after the other by the run-through leave the message
// line as it stands.
bool RunningThrough() {
  return FieldCompleted() > kFirstPass && LastKey() == 0 && NextField() > FieldCompleted();
}

ErrorCode Write(int16_t asked) {
  switch (asked) {
    case action::kAdd:
      return Add(ITM_FILE);
    case action::kChange:
      return Put(ITM_FILE);
    case action::kDelete:
      return Delete(ITM_FILE);
    default:
      return ErrorCode::kNone;
  }
}

enum class Next { kGoOn, kReturn };

// The write step. A duplicate key sends the operator back to the
// department; any other failure stops the program unless the operator
// goes on, and then the form goes on as after a write.
Next WriteStep(FormData& form) {
  form.Store();
  const int16_t asked = ACTION;
  const ErrorCode code = Write(asked);
  if (code == ErrorCode::kCreatesDuplicateKey) {
    SetMessage(ErrorText());
    Select(kDeptField);
    return Next::kGoOn;
  }
  if (code != ErrorCode::kNone) {
    Stop(ErrorText());
  } else if (asked == action::kAdd) {
    ++additions.records;
    additions.cents += CostCents(ITM);
    additions.last = Pointer(ITM_FILE);
  }
  if (asked != action::kAdd) {
    ACTION = 0;
    return Next::kReturn;
  }
  Select(0);  // ends the run-through
  Select(kFirstPass);
  Clear(ITM_FILE);
  form.Load();
  DisplayFields();
  return Next::kGoOn;
}

}  // namespace

const FormAdditions& LastFormAdditions() {
  return additions;
}

void DATA_UPD() {
  additions = {};
  FormData form;
  form.Load();
  const Screen screen = Screen::Open(Form().screen.decl, form.data);
  HideCursor();
  DisplayFields();
  for (;;) {
    BreakCheck();
    CentreMessage();
    if (!RunningThrough())
      AssignDisplayText(Form().message, std::string_view(MESSAGE, sizeof MESSAGE));
    Alert();
    Alert(keys::kCtrlEnter);
    Alert(keys::kCtrlEsc);
    const int field = Accept();
    const KeyCode key = LastKey();
    if (key == keys::kCtrlEsc) return;
    SetModeMessage();
    // The write step keeps the key that led to it; it is not a new Ctrl-Enter.
    if (key == keys::kCtrlEnter && field != kWriteStep) {
      if (ACTION == action::kDelete) {
        Select(kWriteStep);
      } else {
        UpdateFields();
        Select(0);
        SelectRunThrough();
      }
      continue;
    }
    switch (field) {
      case kFirstPass:
        if (key == keys::kEsc) return;
        if (ACTION == action::kDelete) Select(kConfirmation);
        break;
      case kConfirmation:
        if (key == keys::kEnter) {
          Select(kWriteStep);
        } else {
          Beep();
          Select(kConfirmation);
        }
        break;
      case kWriteStep:
        if (WriteStep(form) == Next::kReturn) return;
        break;
      default:
        break;
    }
  }
}

}  // namespace lenslog
