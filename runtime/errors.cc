/*
 * Keeps the process's last error and turns codes into texts. A code is looked up by position in
 * the main table, then by search in the short list of added codes, and otherwise reads as unknown.
 * The DOS error and errno are stored apart from the last error, so clearing or replacing that one
 * leaves them in place.
 */
#include "runtime/errors.h"

#include <array>

#include "platform/files.h"

namespace lenslog {
namespace {

// The position is the code, so an entry put in or taken out shifts the texts of all codes after
// it. One entry too many does not compile, but one too few leaves an empty text at the end without
// a word.
constexpr std::array<std::string_view, kErrorTableSize> kErrorTable = {
    "",
    "INVALID FUNCTION NUMBER",
    "FILE NOT FOUND",
    "PATH NOT FOUND",
    "TOO MANY OPEN FILES",
    "ACCESS DENIED",
    "INVALID HANDLE",
    "MEMORY CORRUPTED",
    "INSUFFICIENT MEMORY",
    "INVALID MEMORY BLOCK ADDRESS",
    "INVALID ENVIRONMENT",
    "INVALID FORMAT",
    "INVALID ACCESS CODE",
    "INVALID DATA",
    "UNKNOWN DOS ERROR",
    "INVALID DRIVE",
    "CAN'T DELETE CURRENT DIRECTORY",
    "NOT SAME DEVICE",
    "NO MORE FILES",
    "MODULE NOT FOUND",
    "PROCEDURE OR FUNCTION NOT FOUND",
    "SUBSCRIPT OUT OF RANGE",
    "INCORRECT NUMBER OF PARAMETERS",
    "DEFINED AS FUNCTION IN BINARY MODULE",
    "DEFINED AS PROCEDURE IN BINARY MODULE",
    "EXTERNAL PARAMETER NOT PASSED",
    "FLOATING POINT EXCEPTION ERROR",
    "DATA FILE DOES NOT MATCH PROGRAM",
    "",
    "RETURN LOCATION WOULD BE OVERLAID",
    "ENTRY NOT FOUND",
    "ENTRY NOT AVAILABLE",
    "FILE IS ALREADY LOCKED",
    "RECORD NOT AVAILABLE",
    "END OF FILE",
    "RECORD NOT FOUND",
    "INVALID DATA FILE",
    "FILE NOT OPEN",
    "INVALID KEY FILE",
    "TOO MANY KEYS",
    "CREATES DUPLICATE KEY",
    "MODULE NOT COMPILED WITH CURRENT GLOBAL DATA",
    "INVALID KEY DECLARATION",
    "RECORD IS ALREADY HELD",
    "INVALID VESTRAL PROGRAM",
    "INVALID FILENAME",
    "KEY FILE MUST BE REBUILT",
    "INVALID RECORD DECLARATION",
    ".SYM FILE NOT FOUND",
    "UNABLE TO LOG TRANSACTION",
    "MISSING RETURN",
    "FILE ALREADY OPEN",
    " HAS COMPILE ERRORS",
    "INVALID VESTRAL FILE",
    "NO CREATE ATTRIBUTE",
    "FILE MUST BE SHARED",
    "KEY AND FILE MISMATCH",
    "EXTERNAL PARAMETER TYPE MISMATCH",
    "NO OPEN SCREEN",
    "LOGOUT ALREADY ACTIVE",
    "INVALID MEMO FILE",
    "EXTERNAL PARAMETER EXPECTED",
    "ASK/ACCEPT IN IDLE PROCEDURE",
    "EXCLUSIVE ACCESS REQUIRED",
    "SHARING VIOLATION",
    "UNABLE TO ROLLBACK TRANSACTION",
    "INVALID FILE EXTENSION",
    "FILE OPENED READ-ONLY",
    "VIRTUAL MEMORY ERROR",
    "NORMAL END OF PROGRAM",
    "USER ABORTED BY CONTROL BREAK",
    "CRITICAL ERROR ABORT",
    "RUN TIME HALT",
    "MEMO FILE NOT FOUND",
};

// Codes of this run time's own beyond the table's 74, numbered from 100 so
// that the codes above 73 keep their "UNKNOWN ERROR".
struct AddedError {
  uint16_t code;
  std::string_view text;
};
constexpr AddedError kAddedErrors[] = {
    {kDiskFull, "DISK FULL"},
};

// One set of values for the process, not one per thread.
uint16_t g_code = 0;
uint16_t g_dos = 0;
int g_errno = 0;

}  // namespace

std::string_view ErrorTextFor(uint16_t code) {
  if (code < kErrorTableSize) return kErrorTable[code];
  for (const AddedError& e : kAddedErrors) {
    if (e.code == code) return e.text;
  }
  return "UNKNOWN ERROR";
}

// Follows the same two steps as ErrorTextFor and must change with it. Codes 0 and 28 count as held
// although their texts are empty.
bool InErrorTable(uint16_t code) {
  if (code < kErrorTableSize) return true;
  for (const AddedError& e : kAddedErrors) {
    if (e.code == code) return true;
  }
  return false;
}

uint16_t ErrorCode() { return g_code; }
std::string_view ErrorText() { return ErrorTextFor(g_code); }
uint16_t DosError() { return g_dos; }
int OsErrno() { return g_errno; }

// The DOS error and errno stay as they were.
void ClearError() { g_code = 0; }
void SetError(uint16_t code) { g_code = code; }
void SetError(const Status& status) {
  g_code = status.code();
  // Codes 1 to 18 and kDiskFull count as DOS errors. A status with code 2 and ENOENT sets all
  // three values; one with code 46 would set the last error alone, and code 0 leaves the earlier
  // DOS error standing.
  if (status.code() != 0 && (status.code() < 19 || status.code() == kDiskFull)) SetDosError(status.code(), status.os_errno());
}
void SetDosError(uint16_t dos, int os_errno) {
  g_dos = dos;
  g_errno = os_errno;
}

}  // namespace lenslog
