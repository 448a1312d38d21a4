// A scratch world for engine tests: an in-memory file system with the data
// directory "/data", a clock that stands still, and halts that throw
// HaltedForTest instead of ending the test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "engine/format/file_names.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/forwarding_files.h"
#include "platform/halt.h"

namespace lenslog {

struct HaltedForTest {
  ErrorCode code;
};

inline void ThrowHaltForTest(ErrorCode code) { throw HaltedForTest{code}; }

// The files the engine under test is given: fs_, unless a test hands it
// others (a fault-injecting copy, a read-only view).
class TestFiles final : public ForwardingFileSystem {
 public:
  void Use(FileSystem& fs) { fs_ = &fs; }

 protected:
  FileSystem& target() override { return *fs_; }

 private:
  FileSystem* fs_ = nullptr;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_ = NewMemFileSystem();
    files_.Use(*fs_);
    SetFiles(&files_);  // the halt's dump file and the program's own files go there too
    SetClock(&clock_);
    SetDataDirectory("/data");
    RememberStartupDirectory("/data");
    SetHaltExitForTesting(&ThrowHaltForTest);
    ClearError();
  }
  void TearDown() override {
    SetHaltExitForTesting(nullptr);
    SetDataDirectory("");
    SetClock(nullptr);
    SetFiles(nullptr);
  }

  std::vector<uint8_t> ReadAll(const std::string& path) {
    // REQUIRES: the engine has closed the file (its lock denies readers).
    auto f = fs_->Open(path, OpenMode::kReadOnly);
    if (!f.ok()) {
      ADD_FAILURE() << "cannot read " << path << ": " << f.status().code();
      return {};
    }
    std::vector<uint8_t> bytes(size_t(*(*f)->Size()));
    (void)(*f)->Read(0, bytes.data(), bytes.size());
    return bytes;
  }
  void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto f = fs_->Create(path);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->Write(0, bytes.data(), bytes.size()).ok());
  }
  uint64_t SizeOf(const std::string& path) { return ReadAll(path).size(); }

  // Hands the engine (the files given files_, and the program's own files)
  // other files from now on.
  void UseFiles(FileSystem& fs) { files_.Use(fs); }

  std::unique_ptr<FileSystem> fs_;
  TestFiles files_;
  FixedClock clock_{DateTime{2026, 12, 20, 9, 30, 15, 42}};
};

// Runs the statement and expects it to halt with the code.
#define EXPECT_HALT(statement, expected_code)                                 \
  do {                                                                        \
    bool halted_ = false;                                                     \
    try {                                                                     \
      statement;                                                              \
    } catch (const HaltedForTest& h_) {                                       \
      halted_ = true;                                                         \
      EXPECT_EQ(h_.code, expected_code) << #statement;                        \
    }                                                                         \
    EXPECT_TRUE(halted_) << #statement << " did not halt";                    \
  } while (0)

}  // namespace lenslog
