// The error codes of the run time, one vocabulary for every layer.
//
// The values are the numbers the operator sees in messages and in the halt
// report: 0 is success, 1 to 18 are DOS error numbers with DOS's meanings,
// 19 to 73 are the run time's own. Codes from 100 are this program's
// additions; the halt reports any other code as kInternalError. The text of each
// code is in base/errors.cc, in the same order.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace lenslog {

enum class ErrorCode : uint16_t {
  kNone = 0,
  kInvalidFunctionNumber = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kMemoryCorrupted = 7,
  kInsufficientMemory = 8,
  kInvalidMemoryBlockAddress = 9,
  kInvalidEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidAccessCode = 12,
  kInvalidData = 13,
  kUnknownDosError = 14,
  kInvalidDrive = 15,
  kCantDeleteCurrentDirectory = 16,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kModuleNotFound = 19,
  kProcedureNotFound = 20,
  kSubscriptOutOfRange = 21,
  kIncorrectNumberOfParameters = 22,
  kDefinedAsFunction = 23,
  kDefinedAsProcedure = 24,
  kExternalParameterNotPassed = 25,
  kFloatingPointException = 26,
  kDataFileMismatch = 27,
  kUnused28 = 28,
  kReturnLocationOverlaid = 29,
  kEntryNotFound = 30,
  kEntryNotAvailable = 31,
  kFileAlreadyLocked = 32,
  kRecordNotAvailable = 33,
  kEndOfFile = 34,
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kInvalidKeyFile = 38,
  kTooManyKeys = 39,
  kCreatesDuplicateKey = 40,
  kModuleNotCompiledWithGlobals = 41,
  kInvalidKeyDeclaration = 42,
  kRecordAlreadyHeld = 43,
  kInvalidProgram = 44,
  kInvalidFilename = 45,
  kKeyFileMustBeRebuilt = 46,
  kInvalidRecordDeclaration = 47,
  kSymFileNotFound = 48,
  kUnableToLogTransaction = 49,
  kMissingReturn = 50,
  kFileAlreadyOpen = 51,
  kHasCompileErrors = 52,
  kInvalidProgramFile = 53,
  kNoCreateAttribute = 54,
  kFileMustBeShared = 55,
  kKeyAndFileMismatch = 56,
  kExternalParameterTypeMismatch = 57,
  kNoOpenScreen = 58,
  kLogoutAlreadyActive = 59,
  kInvalidMemoFile = 60,
  kExternalParameterExpected = 61,
  kAskAcceptInIdleProcedure = 62,
  kExclusiveAccessRequired = 63,
  kSharingViolation = 64,
  kUnableToRollback = 65,
  kInvalidFileExtension = 66,
  kFileOpenedReadOnly = 67,
  kVirtualMemoryError = 68,
  kNormalEnd = 69,
  kBreakAbort = 70,
  kCriticalErrorAbort = 71,
  kRunTimeHalt = 72,
  kMemoFileNotFound = 73,
  // This program's own, from 100 so that 74 to 99 stay unknown.
  kDiskFull = 100,  // ENOSPC, EDQUOT: shown with the file's path
  // Beyond every text: what the halt reports for a code it has no text for.
  kInternalError = 1000,
};

// The number of a code, as messages and reports print it.
constexpr uint16_t Number(ErrorCode code) { return static_cast<uint16_t>(code); }

// The codes the files layer turns an errno into: the DOS error numbers 1 to
// 18, and kDiskFull beside them. They are kept as the DOS error too.
constexpr bool IsDosError(ErrorCode code) {
  return (code != ErrorCode::kNone && Number(code) < Number(ErrorCode::kModuleNotFound)) ||
         code == ErrorCode::kDiskFull;
}

// Writes the number and the text: "35 RECORD NOT FOUND" (test messages,
// diagnostics). Defined beside the texts, in base/errors.cc.
std::ostream& operator<<(std::ostream& out, ErrorCode code);

}  // namespace lenslog
