/*
 * Checks the table of equipment fields and the conversion between typed text and the bytes a
 * record holds, in both directions. Values go in through SetField, are compared raw through
 * FieldBytes and are read back through GetField. Each case works on its own cleared record, so the
 * order of the cases does not matter.
 */
#include "tools/lenslog_db/field_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/declarations.h"

namespace lenslog {
namespace {

// A record and its notes apart from the program's globals. The constructor clears them because the
// members have no initial values; views point into the object and must not outlive it. Names
// passed in must be known fields, as the lookup result is used directly.
struct Buffers {
  Buffers() { ClearEquipment(view()); }
  EquipmentBuffers view() { return {reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(notes)}; }
  // The raw bytes with padding and zero bytes kept, where Get gives the readable form.
  std::string Stored(const char* name) {
    auto bytes = FieldBytes(*FindEquipmentField(name), view());
    return std::string(bytes.begin(), bytes.end());
  }
  std::string Set(const char* name, std::string_view value) {
    return SetField(*FindEquipmentField(name), value, view());
  }
  std::string Get(const char* name) { return GetField(*FindEquipmentField(name), view()); }
  ItmRecord record;
  char notes[kItmNotesLength];
};

// The names are compared as one string, so their order is fixed as well as their spelling.
TEST(EquipmentFields, NamesEveryFieldOnceInAnyCase) {
  std::string names;
  for (const auto& f : EquipmentFields()) names += std::string(f.name) + " ";
  EXPECT_EQ(names,
            "DEPT MAKE MODEL SN DISC PURCHASED COST VENDER CONTACT ADDRESS1 ADDRESS2 CITY STATE ZIP "
            "PHONE ACCNUMBE PAYMENT NOTES ");
  EXPECT_EQ(FindEquipmentField("vender")->offset, offsetof(ItmRecord, VENDER));
  // The start of a name is not enough: NOTE does not find NOTES.
  EXPECT_EQ(FindEquipmentField("NOTE"), nullptr);
}

TEST(FieldValues, GoodValuesAreStoredAsTheFilesHoldThemAndReadBack) {
  // Text is padded with blanks to the field's length, and leading blanks are kept. A cost packs
  // two digits to a byte with the cents last, so 1234.5 ends in 12 34 50; a negative one has 8 in
  // its first half byte. The costs are built with an explicit length because a zero byte would
  // otherwise end the string, and the literal for Größe is split so that its e is not read as a
  // hex digit.
  struct Case {
    const char* field;
    std::string value;
    std::string stored;
    std::string shown;
  } cases[] = {
      {"DEPT", "Studio", "Studio    ", "Studio"},
      {"DEPT", "  lead", "  lead    ", "  lead"},
      {"DEPT", "", "          ", ""},
      {"STATE", "OH", "OH", "OH"},
      {"MAKE", "Größe ½", "Gr\x94\xe1" "e \xab        ", "Größe ½"},
      // The no-break space is byte 0xFF, shown blank on the screen but
      // exported as itself, so that a trailing one survives export and import.
      {"MAKE", "[\u00a0", "[\xff             ", "[\u00a0"},
      {"PURCHASED", "1/5/91", " 1/05/91", "1/05/91"},
      {"PURCHASED", "12/31/99", "12/31/99", "12/31/99"},
      {"PURCHASED", "2/29/96", " 2/29/96", "2/29/96"},
      {"PURCHASED", "", "        ", ""},
      {"COST", "1234.5", std::string("\x00\x00\x00\x12\x34\x50", 6), "1234.50"},
      {"COST", "-999999999.99", std::string("\x89\x99\x99\x99\x99\x99", 6), "-999999999.99"},
      {"COST", "", std::string(6, '\0'), "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    Buffers b;
    EXPECT_EQ(b.Set(c.field, c.value), "");
    EXPECT_EQ(b.Stored(c.field), c.stored);
    EXPECT_EQ(b.Get(c.field), c.shown);
  }
}

// 2/29/00 is refused while 2/29/96 passes above: the two-digit year counts from 1900, which had no
// leap day. A cost has room for nine digits before the point, so 1000000000 is one too many.
TEST(FieldValues, BadValuesAreRefusedWithAMessageAndLeaveTheField) {
  struct Case {
    const char* field;
    std::string value;
    std::string message;
  } cases[] = {
      {"DEPT", "Photography", "DEPT: \"Photography\" has 11 characters, more than the field's 10"},
      {"NOTES", std::string(256, 'n'), "NOTES: \"" + std::string(256, 'n') + "\" has 256 characters, more than the field's 255"},
      {"MAKE", "Canon \xe2\x82\xac", "MAKE: the character U+20AC has no code page 437 form"},
      {"MAKE", "bad \xff", "MAKE: is not valid UTF-8"},
      {"MAKE", "tab\there", "MAKE: holds a control character"},
      {"COST", "12a", "COST: \"12a\" is not a number with at most two places"},
      {"COST", "1.234", "COST: \"1.234\" is not a number with at most two places"},
      {"COST", "-", "COST: \"-\" is not a number with at most two places"},
      {"COST", "1000000000", "COST: \"1000000000\" lies outside -999999999.99 to 999999999.99"},
      {"PURCHASED", "13/1/90", "PURCHASED: \"13/1/90\" is not a date M/D/YY"},
      {"PURCHASED", "2/29/00", "PURCHASED: \"2/29/00\" is not a date M/D/YY"},
      {"PURCHASED", "1/5/1991", "PURCHASED: \"1/5/1991\" is not a date M/D/YY"},
      {"PURCHASED", "1-5-91", "PURCHASED: \"1-5-91\" is not a date M/D/YY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Buffers b;
    // Starts from a value that is not blank, so that a field wrongly cleared by the refusal would
    // show. 7 suits both text and cost; the date needs one of its own.
    ASSERT_EQ(b.Set(c.field, std::string_view(c.field) == "PURCHASED" ? "7/4/76" : "7"), "");
    std::string before = b.Stored(c.field);
    EXPECT_EQ(b.Set(c.field, c.value), c.message);
    EXPECT_EQ(b.Stored(c.field), before);
  }
}

}  // namespace
}  // namespace lenslog
