// The last error: the code every run-time operation clears when it starts and
// sets when it fails, its text from the error table, and the DOS error kept
// beside it for the halt report.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/status.h"

namespace lenslog {

inline constexpr uint16_t kErrorTableSize = 74;

// The table text of a code: "" for 0 and 28, "UNKNOWN ERROR" above 73 but
// for the codes this run time adds from 100 on (100 "DISK FULL").
std::string_view ErrorTextFor(uint16_t code);
// True for a code the table holds a text for: 0 to 73 and the added ones.
bool InErrorTable(uint16_t code);

uint16_t ErrorCode();
std::string_view ErrorText();  // ErrorTextFor(ErrorCode())
uint16_t DosError();           // the last DOS error number, 0 = none
int OsErrno();                 // the errno behind the last DOS error, 0 = none

void ClearError();
void SetError(uint16_t code);
// Sets the last error from a failed call of the files layer: its DOS code
// becomes the last error and the DOS error.
void SetError(const Status& status);
void SetDosError(uint16_t dos, int os_errno = 0);

}  // namespace lenslog
