/*
 * Holds the shared data that the screens and the record engine work on, and describes its layout
 * to the engine. Static assertions pin the structs to fixed offsets, and the field and key tables
 * repeat those offsets as plain numbers. Each file declaration joins such tables to the address of
 * one global buffer, so a record read through ITM_FILE shows up in ITM. Objects here are
 * initialised from top to bottom, which is why the buffers and declarations stand above the two
 * files built on them.
 */
#include "app/declarations.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef LENSLOG_OWNER_ID
#define LENSLOG_OWNER_ID "LENS"
#endif

namespace lenslog {

// Stops the build when a member moves or changes size. The field and key tables carry the same
// numbers by hand, so a layout change has to be made there as well.
#define CHECK_FIELD(rec, name, off, len)                         \
  static_assert(offsetof(rec, name) == (off), #name " offset"); \
  static_assert(sizeof(rec::name) == (len), #name " length")

CHECK_FIELD(ItmRecord, DEPT, 0, 10);
CHECK_FIELD(ItmRecord, CONTACT, 10, 30);
CHECK_FIELD(ItmRecord, ZIP, 40, 15);
CHECK_FIELD(ItmRecord, MAKE, 55, 15);
CHECK_FIELD(ItmRecord, MODEL, 70, 15);
CHECK_FIELD(ItmRecord, DISC, 85, 25);
CHECK_FIELD(ItmRecord, COST, 110, 6);
CHECK_FIELD(ItmRecord, VENDER, 116, 30);
CHECK_FIELD(ItmRecord, PHONE, 146, 20);
CHECK_FIELD(ItmRecord, ACCNUMBE, 166, 30);
CHECK_FIELD(ItmRecord, SN, 196, 30);
CHECK_FIELD(ItmRecord, ADDRESS1, 226, 30);
CHECK_FIELD(ItmRecord, ADDRESS2, 256, 30);
CHECK_FIELD(ItmRecord, CITY, 286, 30);
CHECK_FIELD(ItmRecord, STATE, 316, 2);
CHECK_FIELD(ItmRecord, PAYMENT, 318, 15);
CHECK_FIELD(ItmRecord, PURCHASED, 333, 8);
static_assert(sizeof(ItmRecord) == 341);
CHECK_FIELD(ConRecord, NAME, 0, 40);
CHECK_FIELD(ConRecord, COMPANY, 40, 40);
static_assert(sizeof(ConRecord) == 80);
CHECK_FIELD(GlobalGroup, MESSAGE, 0, 30);
CHECK_FIELD(GlobalGroup, REPORT_PAGE, 30, 2);
CHECK_FIELD(GlobalGroup, REPORT_LINE, 32, 2);
CHECK_FIELD(GlobalGroup, REPORT_DEVICE, 34, 30);
// 30 + 2 + 2 + 30: the first number falls on the even offset 30, so no padding creeps in.
static_assert(sizeof(GlobalGroup) == 64);

#undef CHECK_FIELD

namespace {

// Overwrites the whole object bytewise, so T must be a plain struct. Members that are not text
// come out wrong and need setting afterwards: an int16_t would hold 0x2020, that is 8224.
template <typename T>
T Blanks() {
  T value;
  std::memset(&value, ' ', sizeof value);
  return value;
}

ItmRecord BlankItm() {
  ItmRecord rec = Blanks<ItmRecord>();
  std::memset(rec.COST, 0, sizeof rec.COST);
  return rec;
}

GlobalGroup InitialGlobals() {
  GlobalGroup g = Blanks<GlobalGroup>();
  g.REPORT_PAGE = 0;
  g.REPORT_LINE = 0;
  return g;
}

// The order counts: the key parts below name a field by its position here, starting at 1, so
// ITM:MAKE is 4 and ITM:VENDER is 8.
constexpr FieldDecl kItmFields[] = {
    {kTypeText, "ITM:DEPT", 0, 10},
    {kTypeText, "ITM:CONTACT", 10, 30},
    {kTypeText, "ITM:ZIP", 40, 15},
    {kTypeText, "ITM:MAKE", 55, 15},
    {kTypeText, "ITM:MODEL", 70, 15},
    {kTypeText, "ITM:DISC", 85, 25},
    {kTypeDecimal, "ITM:COST", 110, 6, 9, 2},
    {kTypeText, "ITM:VENDER", 116, 30},
    {kTypeText, "ITM:PHONE", 146, 20},
    {kTypeText, "ITM:ACCNUMBE", 166, 30},
    {kTypeText, "ITM:SN", 196, 30},
    {kTypeText, "ITM:ADDRESS1", 226, 30},
    {kTypeText, "ITM:ADDRESS2", 256, 30},
    {kTypeText, "ITM:CITY", 286, 30},
    {kTypeText, "ITM:STATE", 316, 2},
    {kTypeText, "ITM:PAYMENT", 318, 15},
    {kTypePictureText, "ITM:PURCHASED", 333, 8, 0, 0, 0, 1},
};

// Each part gives type, field number, offset and length, the last two copied from the field table.
// Department then make takes 10 + 15 = 25 bytes, the length asserted below.
constexpr KeyComponentDecl kByDeptParts[] = {{kTypeText, 1, 0, 10}, {kTypeText, 4, 55, 15}};
constexpr KeyComponentDecl kByMakeParts[] = {{kTypeText, 4, 55, 15}, {kTypeText, 5, 70, 15}};
constexpr KeyComponentDecl kByVenderParts[] = {{kTypeText, 8, 116, 30}};
constexpr uint8_t kKeyFlags = kKeyDuplicates | kKeyUpperCase;

// Callers pick a key by its index here, so the order must agree with BY_DEPT, BY_MAKE and
// BY_VENDER.
constexpr KeyDecl kItmKeys[] = {
    {"ITM:BY_DEPT", kKeyFlags, kByDeptParts},
    {"ITM:BY_MAKE", kKeyFlags, kByMakeParts},
    {"ITM:BY_VENDER", kKeyFlags, kByVenderParts},
};
static_assert(kItmKeys[0].length() == 25 && kItmKeys[1].length() == 30 &&
              kItmKeys[2].length() == 30);

constexpr std::string_view kItmPictures[] = {"D1"};

constexpr FieldDecl kConFields[] = {
    {kTypeText, "CON:NAME", 0, 40},
    {kTypeText, "CON:COMPANY", 40, 40},
};

}  // namespace

ItmRecord ITM = BlankItm();
ConRecord CON = Blanks<ConRecord>();
char ITM_NOTES[kItmNotesLength] = {};
int16_t ACTION = 0;
GlobalGroup GLOBALS = InitialGlobals();

namespace {
// ITM_NOTES starts as blanks; an aggregate cannot say so for 255 bytes.
[[maybe_unused]] const bool kNotesBlank = (std::memset(ITM_NOTES, ' ', sizeof ITM_NOTES), true);
}  // namespace

// Reads the environment at each call, and a variable set to nothing counts as not set. The static
// string keeps the text alive after the return, but the next call assigns it again, so a view is
// good only until then.
std::string_view EquipmentOwnerId() {
  static std::string id;
  const char* env = std::getenv("LENSLOG_OWNER_ID");
  id = (env != nullptr && *env != '\0') ? env : LENSLOG_OWNER_ID;
  return id;
}

// The owner identifier is given as a function, so it is looked up when called and not while the
// globals are being set up.
const FileDecl kEquipmentDecl = {
    .dos_name = "LENSLG.DAT",
    .prefix = "ITM",
    .record_label = "RECORD",
    .memo_label = "NOTES",
    .attributes = kAttrCreate | kAttrCarried | kAttrReclaim | kAttrMemo | kAttrEncrypt | kAttrOwner,
    .record_length = sizeof(ItmRecord),
    .memo_length = kItmNotesLength,
    .fields = kItmFields,
    .keys = kItmKeys,
    .pictures = kItmPictures,
    .record = reinterpret_cast<uint8_t*>(&ITM),
    .memo = reinterpret_cast<uint8_t*>(ITM_NOTES),
    .owner_id = &EquipmentOwnerId,
};

// A plain file beside the equipment one: no keys, pictures or memo, hence the zero memo length
// together with the null buffer.
const FileDecl kControlDecl = {
    .dos_name = "CONTROL.DAT",
    .prefix = "CON",
    .record_label = "RECORD",
    .memo_label = "NOTES",
    .attributes = kAttrCreate | kAttrReclaim,
    .record_length = sizeof(ConRecord),
    .memo_length = 0,
    .fields = kConFields,
    .keys = {},
    .pictures = {},
    .record = reinterpret_cast<uint8_t*>(&CON),
    .memo = nullptr,
};

// The files are reached through Files() and stamped by CurrentClock(): both
// follow what start-up and the tests set.
DataFile ITM_FILE(kEquipmentDecl, Files(), CurrentClock());
// Built last and therefore destroyed first, before ITM_FILE and the buffers above.
DataFile CON_FILE(kControlDecl, Files(), CurrentClock());

}  // namespace lenslog
