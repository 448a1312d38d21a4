// The last error: the code every run-time operation clears when it starts and
// sets when it fails, its text from the error table, and the DOS error kept
// beside it for the halt report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "base/status.h"

namespace lenslog {

inline constexpr uint16_t kErrorTableSize = 74;

// The table text of a code: "" for kNone and 28, "UNKNOWN ERROR" above 73
// but for the codes this run time adds from 100 on (kDiskFull).
std::string_view ErrorTextFor(ErrorCode code);
// The text and the number, as messages in words give them: "RECORD NOT FOUND (35)".
std::string ErrorTextAndNumber(ErrorCode code);
// True for a code the table holds a text for: 0 to 73 and the added ones.
bool InErrorTable(ErrorCode code);

ErrorCode LastError();
std::string_view ErrorText();  // ErrorTextFor(LastError())
uint16_t DosError();           // the last DOS error number, 0 = none
int OsErrno();                 // the errno behind the last DOS error, 0 = none

void ClearError();
void SetError(ErrorCode code);
// Sets the last error from a failed call of the files layer: its DOS code
// becomes the last error and the DOS error.
void SetError(const Status& status);
void SetDosError(uint16_t dos, int os_errno = 0);

// Sets the last error and returns it, for statements that return their code.
ErrorCode FailWith(ErrorCode code);
ErrorCode FailWith(const Status& status);

}  // namespace lenslog
