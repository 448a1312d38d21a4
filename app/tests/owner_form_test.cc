/*
 * Drives the owner form with keys queued in advance and compares the record left in the control
 * file. With an empty file the form adds record one; with a record present it changes that one.
 * ACTION is 0 after a save and still kAdd when an add is abandoned.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/procedures.h"
#include "app/program.h"
#include "app/tests/app_fixture.h"
#include "engine/ops/records.h"

namespace lenslog {
namespace {

using namespace keys;

class OwnerFormTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    SetColourOverride(7, 0);
    G_OPENFILES();
    DropColourOverride();
  }
  // Only the bytes of the two texts are written, so CON must be blank on entry. It is blanked
  // again afterwards, so that old values met in the form come from the file.
  void AddOwner(std::string_view name, std::string_view company) {
    std::memcpy(CON.NAME, name.data(), name.size());
    std::memcpy(CON.COMPANY, company.data(), company.size());
    ASSERT_EQ(Add(CON_FILE), ErrorCode::kNone);
    std::memset(&CON, ' ', sizeof CON);
  }
  // The owner record as the file holds it: name and company, trimmed.
  std::pair<std::string, std::string> Stored() {
    // Blanking first keeps what the form left in CON from passing for stored data.
    std::memset(&CON, ' ', sizeof CON);
    if (Get(CON_FILE, 1) != ErrorCode::kNone) return {"<none>", "<none>"};
    auto trim = [](const char* p, size_t n) {
      std::string s(p, n);
      // For a field of blanks the search gives npos, and npos + 1 wraps to 0, so the result is
      // empty.
      return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    return {trim(CON.NAME, sizeof CON.NAME), trim(CON.COMPANY, sizeof CON.COMPANY)};
  }
};

TEST_F(OwnerFormTest, AddModeKeepsLowerCaseAndWritesRecordOne) {
  Type("jane doe");
  Keys({kEnter});
  Type("Acme photo");
  Keys({kEnter});
  UPD_CONTROL();
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(Records(CON_FILE), 1u);
  EXPECT_EQ(Stored(), std::make_pair(std::string("jane doe"), std::string("Acme photo")));
  // A window of 6 by 60 with its box, the labels in black on cyan; the
  // labels start in the window's second column.
  const Look& form = LookWith("  Your Name   :");
  int top = 1;
  while (form.rows[size_t(top - 1)].find("  Your Name   :") == std::string::npos) ++top;
  // The label stands in the window's third row, so the top border is two rows higher.
  top -= 2;
  // find counts from 0 and screen columns from 1. A label at column 12 is found at 11, which is
  // already the column of the left border.
  const int left = int(form.rows[size_t(top + 1)].find("  Your Name   :"));
  EXPECT_EQ(form.Text(top, left, 60), "\xDA" + std::string(58, '\xC4') + "\xBF");
  EXPECT_EQ(form.Text(top + 5, left, 60), "\xC0" + std::string(58, '\xC4') + "\xD9");
  EXPECT_EQ(form.Attr(top, left), 0x09);
  EXPECT_EQ(form.Attr(top + 2, left + 1), 0x30);
  EXPECT_EQ(form.Text(top + 3, left + 1, 15), "  Your Company:");
}

TEST_F(OwnerFormTest, CtrlEnterOnTheNameWritesBothFields) {
  AddOwner("Old Name", "Old Company");
  // The new name is as long as the old one, so with insert mode off it replaces it completely.
  SetInsertMode(false);  // typed over the old name
  Type("New Name");
  Keys({kCtrlEnter});
  UPD_CONTROL();
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(Records(CON_FILE), 1u);
  EXPECT_EQ(Stored(), std::make_pair(std::string("New Name"), std::string("Old Company")));
}

TEST_F(OwnerFormTest, LeavingWithoutSavingWritesNothing) {
  struct Case {
    std::initializer_list<KeyCode> keys;
  };
  // On the second field a single Esc does not leave the form, so the last case needs two; the
  // check for remaining keys proves both were read.
  const Case cases[] = {{{kEsc}}, {{'a', kEnter, kCtrlEsc}}, {{'a', kEnter, kEsc, kEsc}}};
  for (const Case& c : cases) {
    Keys(c.keys);
    UPD_CONTROL();
    EXPECT_EQ(ACTION, action::kAdd);
    EXPECT_EQ(Records(CON_FILE), 0u);
    EXPECT_EQ(keys_.Remaining(), 0u);
  }
}

TEST_F(OwnerFormTest, AFailedWriteStopsWithTheComposedMessageAndGoesOn) {
  AddOwner("Old Name", "Old Company");
  // The record goes away while the form waits, so that the change fails.
  bool deleted = false;
  // The deletion happens during a wait, after the form has taken up the record. Get comes first
  // because Delete acts on the record last read, and the flag stops further attempts once it has
  // worked.
  keys_.SetIdleHook([&] {
    display_.Keep();
    if (!deleted && Get(CON_FILE, 1) == ErrorCode::kNone) deleted = Delete(CON_FILE) == ErrorCode::kNone;
  });
  Keys({kCtrlEnter, kEnter});  // write, then continue from the stop prompt
  UPD_CONTROL();
  EXPECT_TRUE(deleted);
  // ACTION is 0 here although the change failed, so it does not prove that the record was written.
  EXPECT_EQ(ACTION, 0);
  EXPECT_TRUE(LookWith("'Error: RECORD NOT AVAILABLE Changing CONTROL'").Shows("Program Stop"));
}

}  // namespace
}  // namespace lenslog
