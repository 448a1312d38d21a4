/*
 * Checks the error texts at the edges of the table and the life of the last error. The last error
 * is process-wide state, so its test clears it first and then depends on the order of its steps.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "base/errors.h"

namespace lenslog {
namespace {

TEST(ErrorTable, TextsAtTheirCodes) {
  // Covers the last table code 73, the gap at 74 and 99, the added code 100, and 1000, which has
  // no text. Code 28 is empty rather than unknown.
  struct Case {
    ErrorCode code;
    const char* text;
  } cases[] = {{ErrorCode::kNone, ""},
               {ErrorCode::kInvalidFunctionNumber, "INVALID FUNCTION NUMBER"},
               {ErrorCode::kNoMoreFiles, "NO MORE FILES"},
               {ErrorCode::kUnused28, ""},
               {ErrorCode::kInvalidDataFile, "INVALID DATA FILE"},
               {ErrorCode::kKeyFileMustBeRebuilt, "KEY FILE MUST BE REBUILT"},
               {ErrorCode::kHasCompileErrors, " HAS COMPILE ERRORS"},
               {ErrorCode::kFileOpenedReadOnly, "FILE OPENED READ-ONLY"},
               {ErrorCode::kMemoFileNotFound, "MEMO FILE NOT FOUND"},
               {static_cast<ErrorCode>(74), "UNKNOWN ERROR"},
               {static_cast<ErrorCode>(99), "UNKNOWN ERROR"},
               {ErrorCode::kDiskFull, "DISK FULL"},
               {ErrorCode::kInternalError, "UNKNOWN ERROR"}};
  for (const Case& c : cases) EXPECT_EQ(ErrorTextFor(c.code), c.text) << c.code;
}

TEST(LastError, ClearedSetAndFromStatus) {
  ClearError();
  EXPECT_EQ(ErrorText(), "");
  SetError(Status::Error(ErrorCode::kFileNotFound, ENOENT));
  EXPECT_EQ(LastError(), ErrorCode::kFileNotFound);
  EXPECT_EQ(DosError(), 2);
  EXPECT_EQ(ErrorText(), "FILE NOT FOUND");
  // Code 46 is not DOS-class, so it replaces the last error without touching the 2 stored by the
  // status above.
  SetError(ErrorCode::kKeyFileMustBeRebuilt);
  EXPECT_EQ(LastError(), ErrorCode::kKeyFileMustBeRebuilt);
  EXPECT_EQ(DosError(), 2);  // the DOS error stays beside it
  ClearError();
  EXPECT_EQ(LastError(), ErrorCode::kNone);
}

}  // namespace
}  // namespace lenslog
