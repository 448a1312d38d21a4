/*
 * Checks that SavedKeyValues keeps the key values of a record as it was read, so that later
 * changes to the program's buffer do not reach them.
 */
#include "engine/format/saved_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace lenslog {
namespace {

const KeyComponentDecl kFirst[] = {{kTypeText, 1, 0, 2}};
// Two bytes from offset 2, so "abcd" gives "cd"; the first key takes "ab".
const KeyComponentDecl kSecond[] = {{kTypeText, 2, 2, 2}};
const KeyDecl kKeys[] = {{"T:FIRST", 0, kFirst}, {"T:SECOND", 0, kSecond}};

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(SavedKeyValues, ValuesComeFromTheRecordAsReadNotAsChangedSince) {
  SavedKeyValues saved(kKeys);
  saved.Reset();
  std::vector<uint8_t> record = Bytes("abcd");
  saved.Remember(record, 2);
  record = Bytes("wxyz");  // the program changes its buffer before PUT
  EXPECT_EQ(saved[1], Bytes("cd"));
  EXPECT_EQ(saved[0], Bytes("ab"));
}

TEST(SavedKeyValues, KeysLeftOutOfAReadKeepTheirValues) {
  SavedKeyValues saved(kKeys);
  saved.Reset();
  saved.Remember(Bytes("abcd"), 2);
  saved.Remember(Bytes("wxyz"), 0);  // read while the key files are closed
  EXPECT_EQ(saved[0], Bytes("ab"));
  EXPECT_EQ(saved[1], Bytes("cd"));
  // A count of 2 covers both keys again, so the values kept through the read with 0 are replaced.
  saved.Remember(Bytes("efgh"), 2);
  EXPECT_EQ(saved[1], Bytes("gh"));
}

TEST(SavedKeyValues, AnAssignedValueStandsUntilTheNextRead) {
  SavedKeyValues saved(kKeys);
  saved.Reset();
  saved.Remember(Bytes("abcd"), 2);
  saved[0] = Bytes("qq");
  EXPECT_EQ(saved[0], Bytes("qq"));
  saved.Reset();
  EXPECT_TRUE(saved[0].empty());
  saved.Remember(Bytes("efgh"), 2);
  EXPECT_EQ(saved[0], Bytes("ef"));
}

}  // namespace
}  // namespace lenslog
