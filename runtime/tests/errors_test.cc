/*
 * Checks the error table at chosen codes and the way the last error and the DOS error move apart.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/errors.h"

#include "platform/files.h"

namespace lenslog {
namespace {

// Codes 73 and 74 lie on either side of the table's end, and 99 just below the added codes; a
// shifted entry would show at 18, 36, 46 or 67.
TEST(ErrorTable, TextsAtTheirCodes) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {{0, ""},
               {1, "INVALID FUNCTION NUMBER"},
               {18, "NO MORE FILES"},
               {28, ""},
               {36, "INVALID DATA FILE"},
               {46, "KEY FILE MUST BE REBUILT"},
               {52, " HAS COMPILE ERRORS"},
               {67, "FILE OPENED READ-ONLY"},
               {73, "MEMO FILE NOT FOUND"},
               {74, "UNKNOWN ERROR"},
               {99, "UNKNOWN ERROR"},
               {kDiskFull, "DISK FULL"},
               {1000, "UNKNOWN ERROR"}};
  for (const Case& c : cases) EXPECT_EQ(ErrorTextFor(c.code), c.text) << c.code;
}

TEST(LastError, ClearedSetAndFromStatus) {
  // The error is global to the process, so the test starts by clearing it.
  ClearError();
  EXPECT_EQ(ErrorText(), "");
  SetError(Status::Error(2, ENOENT));
  EXPECT_EQ(ErrorCode(), 2);
  EXPECT_EQ(DosError(), 2);
  EXPECT_EQ(ErrorText(), "FILE NOT FOUND");
  // A bare number goes to the overload that leaves the DOS error alone.
  SetError(46);
  EXPECT_EQ(ErrorCode(), 46);
  EXPECT_EQ(DosError(), 2);  // the DOS error stays beside it
  ClearError();
  EXPECT_EQ(ErrorCode(), 0);
}

}  // namespace
}  // namespace lenslog
