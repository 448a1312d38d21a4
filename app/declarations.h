// The application's data: the record buffers of the equipment file and the
// control file, the memo buffer of the equipment notes, the global variables
// every procedure shares, and the two file declarations the record engine
// builds the files from.
//
// Equipment record ITM (341 bytes; text fields are blank-padded code page 437):
//
//   OFFSET SIZE MEANING
//        0   10 DEPT       department that holds the item
//       10   30 CONTACT    person to contact at the vendor
//       40   15 ZIP        vendor zip code
//       55   15 MAKE       make (manufacturer)
//       70   15 MODEL      model
//       85   25 DISC       brief description
//      110    6 COST       packed decimal, 9 digits and 2 places (base/decimal.h)
//      116   30 VENDER     vendor company name
//      146   20 PHONE      vendor telephone
//      166   30 ACCNUMBE   account number with the vendor
//      196   30 SN         serial number
//      226   30 ADDRESS1   vendor address, first line
//      256   30 ADDRESS2   vendor address, second line
//      286   30 CITY       vendor city
//      316    2 STATE      vendor state
//      318   15 PAYMENT    payment (free text)
//      333    8 PURCHASED  date purchased as the text of picture @D1
//
// Control record CON (80 bytes): NAME at 0 (40), COMPANY at 40 (40).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/format/datafile.h"
#include "engine/format/declaration.h"

namespace lenslog {

struct ItmRecord {
  char DEPT[10];
  char CONTACT[30];
  char ZIP[15];
  char MAKE[15];
  char MODEL[15];
  char DISC[25];
  uint8_t COST[6];
  char VENDER[30];
  char PHONE[20];
  char ACCNUMBE[30];
  char SN[30];
  char ADDRESS1[30];
  char ADDRESS2[30];
  char CITY[30];
  char STATE[2];
  char PAYMENT[15];
  char PURCHASED[8];
};

struct ConRecord {
  char NAME[40];
  char COMPANY[40];
};

// MESSAGE, REPORT_PAGE, REPORT_LINE and REPORT_DEVICE form one group of 64
// bytes, in this order.
struct GlobalGroup {
  char MESSAGE[30];
  int16_t REPORT_PAGE;
  int16_t REPORT_LINE;
  char REPORT_DEVICE[30];
};

inline constexpr size_t kItmNotesLength = 255;

// The record buffers: one per file, shared by every procedure. At start every
// text field holds blanks and ITM.COST zero.
extern ItmRecord ITM;
extern ConRecord CON;
// The memo buffer of ITM:NOTES (255 characters, blanks at start).
extern char ITM_NOTES[kItmNotesLength];

// The action asked of a form: one of these, 0 after a written change or
// delete.
extern int16_t ACTION;
namespace action {
inline constexpr int16_t kAdd = 1;
inline constexpr int16_t kChange = 2;
inline constexpr int16_t kDelete = 3;
}  // namespace action
extern GlobalGroup GLOBALS;
inline auto& MESSAGE = GLOBALS.MESSAGE;
inline auto& REPORT_PAGE = GLOBALS.REPORT_PAGE;
inline auto& REPORT_LINE = GLOBALS.REPORT_LINE;
inline auto& REPORT_DEVICE = GLOBALS.REPORT_DEVICE;

// The declarations of "LENSLG.DAT" (keys ITM:BY_DEPT, ITM:BY_MAKE,
// ITM:BY_VENDER, in this order) and "CONTROL.DAT".
extern const FileDecl kEquipmentDecl;
extern const FileDecl kControlDecl;

// The file control blocks of the two files: what every record statement
// (engine/ops/records.h, engine/ops/sequence.h) takes as its file. Closed at start;
// they close their files when the program ends.
extern DataFile ITM_FILE;
extern DataFile CON_FILE;

// The keys of the equipment file, as the record statements name them (their
// index in the declaration; the key files are LENSLG.K01 to LENSLG.K03).
inline constexpr size_t BY_DEPT = 0;
inline constexpr size_t BY_MAKE = 1;
inline constexpr size_t BY_VENDER = 2;

// The equipment file's owner identifier: the environment variable
// LENSLOG_OWNER_ID when set, else the one the program was built with.
std::string_view EquipmentOwnerId();

}  // namespace lenslog
