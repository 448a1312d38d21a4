/*
 * Turns error codes into texts and keeps the last error for the whole process. Codes 0 to 73 index
 * the table directly, and later ones are searched for in a short list of additions. The last error
 * and the DOS pair are plain globals set separately: every setter but SetDosError writes the code,
 * while the DOS number and errno change only through SetDosError, called directly or for a
 * DOS-class Status. The texts are views of literals, so one already fetched stays valid after the
 * next error is set.
 */
#include "base/errors.h"

#include <iterator>
#include <ostream>

namespace lenslog {
namespace {

// Index = code.
constexpr std::string_view kErrorTable[] = {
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
// The array takes its size from its entries, so a lost or extra line would shift every later text
// to the wrong code. These checks stop that at build time: the last code, 73, plus one must equal
// 74. They compare counts only, so two swapped lines would still compile.
static_assert(std::size(kErrorTable) == kErrorTableSize);
static_assert(kErrorTableSize == Number(ErrorCode::kMemoFileNotFound) + 1);

// This run time's own codes beyond the table's 74, numbered from 100 so that
// the codes above 73 keep their "UNKNOWN ERROR".
struct AddedError {
  ErrorCode code;
  std::string_view text;
};
constexpr AddedError kAddedErrors[] = {
    {ErrorCode::kDiskFull, "DISK FULL"},
};

ErrorCode g_code = ErrorCode::kNone;
uint16_t g_dos = 0;
int g_errno = 0;

}  // namespace

std::string_view ErrorTextFor(ErrorCode code) {
  // Code 73 reads the last entry and 28 returns its empty text; 74 fails the test, matches no
  // addition and ends as "UNKNOWN ERROR".
  if (Number(code) < kErrorTableSize) return kErrorTable[Number(code)];
  for (const AddedError& e : kAddedErrors) {
    if (e.code == code) return e.text;
  }
  return "UNKNOWN ERROR";
}

// Takes the same two steps as ErrorTextFor, so a new source of texts has to be added to both. The
// text itself cannot answer this, since 0 and 28 are in the table with empty texts.
bool InErrorTable(ErrorCode code) {
  if (Number(code) < kErrorTableSize) return true;
  for (const AddedError& e : kAddedErrors) {
    if (e.code == code) return true;
  }
  return false;
}

std::string ErrorTextAndNumber(ErrorCode code) {
  return std::string(ErrorTextFor(code)) + " (" + std::to_string(Number(code)) + ")";
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << Number(code) << ' ' << ErrorTextFor(code);
}

ErrorCode LastError() { return g_code; }
std::string_view ErrorText() { return ErrorTextFor(g_code); }
uint16_t DosError() { return g_dos; }
int OsErrno() { return g_errno; }

// Leaves the DOS number and errno alone, so DosError() can still describe an earlier failure after
// a clear.
void ClearError() { g_code = ErrorCode::kNone; }
void SetError(ErrorCode code) { g_code = code; }
void SetError(const Status& status) {
  g_code = status.code();
  // A status with code 35 changes only the last error, while kDiskFull counts as DOS-class and
  // stores 100 as the DOS number. An ok status acts like ClearError. The status's where() is not
  // kept here.
  if (IsDosError(status.code())) SetDosError(Number(status.code()), status.os_errno());
}
ErrorCode FailWith(ErrorCode code) {
  SetError(code);
  return code;
}

ErrorCode FailWith(const Status& status) {
  SetError(status);
  return status.code();
}

// Both values are replaced together, so a call that gives only the number resets the errno to 0
// rather than pairing it with an older one.
void SetDosError(uint16_t dos, int os_errno) {
  g_dos = dos;
  g_errno = os_errno;
}

}  // namespace lenslog
