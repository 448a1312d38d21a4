// Every write operation interrupted at every point: each operation runs once
// to count its file operations, then again for every n with the machine
// stopped after the n-th (keeping none, all or part of the unsynced writes)
// and with the n-th failing, once alone (EIO) and once with every operation
// after it (a full disk, which the halt must call DISK FULL). Reopened, the files must pass the integrity
// check and hold the inventory from before the operation or from after it.
// The change log is one of the files: a crash may keep any part of what was
// written to it, as of any other file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>
#include <map>

#include "engine/format/change_journal.h"
#include "engine/ops/build.h"
#include "engine/ops/bulk_add.h"
#include "engine/ops/integrity.h"
#include "engine/ops/must.h"
#include "engine/ops/open.h"
#include "engine/ops/pack.h"
#include "engine/tests/equipment_fixture.h"
#include "platform/fault_files.h"

namespace lenslog {

// Defined with the integrity tests, in the same test program.
void PrintTo(const IntegrityProblem& p, std::ostream* os);

namespace {

constexpr const char* kFiles[] = {"/data/LENSLG.DAT", "/data/LENSLG.K01", "/data/LENSLG.K02", "/data/LENSLG.K03",
                                  "/data/LENSLG.MEM", "/data/LENSLG.JNL"};
constexpr const char kLog[] = "/data/LENSLG.JNL";
// Small enough to copy quickly in every run, large enough for a few changes.
constexpr uint64_t kSweepLogSize = 16 * 1024;

// The live records by number: record data and notes.
using Inventory = std::map<uint32_t, std::pair<std::vector<uint8_t>, std::string>>;

std::string Text(char c, size_t n) { return std::string(n, c); }

// The halt report's lines, kept instead of shown.
std::vector<std::string> g_halt_report;
void KeepHaltReport(const std::vector<std::string>& lines) { g_halt_report = lines; }

// A failed write halts naming the file, or BUILD with its own text.
bool NamesTheFailure(const std::vector<std::string>& report) {
  for (const std::string& line : report) {
    if (line.find("/data/LENSLG.") != std::string::npos || line.find("ERROR IN BUILD") != std::string::npos) {
      return true;
    }
  }
  return false;
}

class CrashSweepTest : public EquipmentTest {
 protected:
  void SetUp() override {
    EquipmentTest::SetUp();
    SetHaltWindow(&KeepHaltReport);
    itm_.SetChangeLogSize(kSweepLogSize);
    itm_.Close();
    empty_ = FilesNow();
    AddItem({"PHOTO", "NIKON", "F3", "ADORAMA", 45000, "one block of notes"});
    AddItem({"PHOTO", "CANON", "A-1", "B AND H", 30000, Text('n', 300)});  // two blocks
    AddItem({"ART", "LEICA", "M6", "KEH", 120000});
    AddItem({"ART", "MAMIYA", "RB67", "KEH", 80000, "notes of a record deleted"});
    AddItem({"FILM", "PENTAX", "K1000", "ADORAMA", 9000});
    DeleteNumber(3);
    DeleteNumber(4);  // its notes make the memo free chain
    itm_.Close();
    base_ = FilesNow();
  }

  // The files there are (a closed directory has no change log).
  DiskImage FilesNow() {
    DiskImage image;
    for (const char* path : kFiles) {
      if (fs_->Exists(path)) image[path] = ReadAll(path);
    }
    return image;
  }

  void TearDown() override {
    SetHaltWindow(nullptr);
    EquipmentTest::TearDown();
  }

  void DeleteNumber(uint32_t n) {
    ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
  }

  Inventory LiveRecords() {
    Inventory live;
    for (uint32_t n = 1; n <= itm_.header().slots; ++n) {
      if (Get(itm_, n) != ErrorCode::kNone) continue;
      const uint8_t* data = itm_.record();
      live[n] = {{data, data + itm_.decl().record_length}, NotesText()};
    }
    return live;
  }

  // Runs op on the files of image; true when it returned, false when it
  // halted. The file is closed afterwards.
  bool Run(FaultFileSystem& fs, const std::function<void()>& op) {
    UseFiles(fs);
    nothing_done_ = false;
    bool returned = true;
    try {
      op();
    } catch (const HaltedForTest&) {
      returned = false;
    }
    itm_.Close();
    return returned;
  }

  // Opens the files as start-up does (a 46 has the keys built), checks them
  // and reads the inventory.
  Inventory Reopen(const DiskImage& image, const std::string& where) {
    FaultFileSystem fs(image);
    UseFiles(fs);
    Inventory live;
    try {
      ErrorCode code = Open(itm_);
      if (code == ErrorCode::kKeyFileMustBeRebuilt) code = Build(itm_);
      EXPECT_EQ(code, ErrorCode::kNone) << where;
      live = LiveRecords();
      itm_.Close();
      EXPECT_EQ(CheckIntegrity(itm_), std::vector<IntegrityProblem>{}) << where;
    } catch (const HaltedForTest& h) {
      ADD_FAILURE() << where << ": reopening halts with " << h.code;
    }
    itm_.Close();
    return live;
  }

  // The sweep from the files of base, reporting the number of points
  // covered. An operation that returns having set nothing_done_ must have
  // left the inventory of before. An operation of several changes may also
  // leave the inventory each of `partly` leaves (its first changes alone).
  void Sweep(const std::string& name, const std::function<void()>& op) { Sweep(name, op, base_); }
  void Sweep(const std::string& name, const std::function<void()>& op, const DiskImage& base,
             const std::vector<std::function<void()>>& partly = {}) {
    FaultFileSystem clean(base);
    const Inventory before = Reopen(base, name + " before");
    ASSERT_TRUE(Run(clean, op)) << name;
    const uint64_t points = clean.operations();
    const Inventory after = Reopen(clean.Contents(), name + " after");
    std::vector<Inventory> between;
    for (const auto& part : partly) {
      FaultFileSystem fs(base);
      ASSERT_TRUE(Run(fs, part)) << name;
      between.push_back(Reopen(fs.Contents(), name + " partly"));
    }

    auto expect_either = [&](const DiskImage& image, const std::string& where) {
      Inventory found = Reopen(image, where);
      EXPECT_TRUE(found == before || found == after || std::count(between.begin(), between.end(), found) > 0)
          << where << ": the inventory is neither the old nor the new";
    };
    for (uint64_t n = 0; n < points; ++n) {
      for (Unsynced keep : {Unsynced::kNone, Unsynced::kTorn, Unsynced::kAll}) {
        FaultFileSystem fs(base);
        fs.CrashAfter(n);
        Run(fs, op);
        expect_either(fs.DiskAfterCrash(keep),
                      name + " crashed after operation " + std::to_string(n) + " keeping " +
                          std::to_string(int(keep)));
      }
      // Commits issued together reach the disk in any order: every choice
      // of the files that keep their unsynced writes, the rest none.
      for (unsigned subset = 1; subset + 1 < 1u << std::size(kFiles); ++subset) {
        FaultFileSystem fs(base);
        fs.CrashAfter(n);
        Run(fs, op);
        expect_either(fs.DiskAfterCrash([subset](const std::string& path) {
          for (size_t i = 0; i < std::size(kFiles); ++i) {
            if (path == kFiles[i]) return (subset >> i & 1) != 0 ? Unsynced::kAll : Unsynced::kNone;
          }
          return Unsynced::kNone;
        }),
                      name + " crashed after operation " + std::to_string(n) + " keeping the files of subset " +
                          std::to_string(subset));
      }
    }
    for (uint64_t n = 1; n <= points; ++n) {
      for (bool sticky : {false, true}) {
        FaultFileSystem fs(base);
        fs.FailAt(FaultOp::kAny, n, sticky ? ENOSPC : EIO, sticky);
        const std::string where = name + " failing operation " + std::to_string(n) + (sticky ? " on" : "");
        const bool returned = Run(fs, op);
        if (returned && nothing_done_) {
          EXPECT_EQ(Reopen(fs.Contents(), where), before) << where << " said it added nothing";
        } else if (returned) {
          EXPECT_EQ(Reopen(fs.Contents(), where), after) << where << " returned, so it must be whole";
        } else {
          EXPECT_TRUE(NamesTheFailure(g_halt_report)) << where << ": the halt names neither file nor statement";
          // A full disk is said in words, whatever step it stopped.
          if (sticky) {
            EXPECT_NE(std::find(g_halt_report.begin(), g_halt_report.end(), "ERROR CODE:100 DISK FULL"),
                      g_halt_report.end())
                << where;
          }
          expect_either(fs.Contents(), where);
        }
      }
    }
    std::cout << "[ sweep    ] " << name << ": " << points << " crash points (" << clean.operations(FaultOp::kSync)
              << " of them syncs), each crashed 3 ways and failed 2 ways\n";
  }

  // Adds three records as one bulk add (one with notes of two blocks).
  void BulkAddThree() {
    const Item items[] = {{"FILM", "OLYMPUS", "OM-1", "KEH", 15000, Text('x', 300)},
                          {"LAB", "DURST", "M605", "ADORAMA", 40000},
                          {"ART", "HASSELBLAD", "500C", "KEH", 150000, "a short note"}};
    size_t given = 0;
    Must(OpenIfClosed(itm_), "ERROR IN ADD");
    BulkAddOutcome outcome = BulkAdd(itm_, [&] {
      if (given == std::size(items)) return NextStep::kDone;
      Fill(items[given++]);
      return NextStep::kRecord;
    }, 3);
    nothing_done_ = !outcome.ok();
    if (outcome.ok()) {
      EXPECT_EQ(outcome.added, 3u);
    }
  }

  // Changes held over the files until the close's checkpoint, one record
  // changed twice (its notes moved to new blocks the second time), one
  // deleted, one added into the deleted slots.
  std::vector<std::function<void()>> HeldChanges() {
    auto put = [this](const char* model, const std::string& notes) {
      ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
      SetText(ITM.MODEL, model);
      std::memset(ITM_NOTES, ' ', kItmNotesLength);
      std::memcpy(ITM_NOTES, notes.data(), std::min(notes.size(), kItmNotesLength));
      ASSERT_EQ(Put(itm_), ErrorCode::kNone);
    };
    return {
        [put] { put("F3HP", "first"); },
        [put] { put("F3T", Text('t', 250)); },
        [this] { DeleteNumber(5); },
        [this] { AddItem({"LAB", "DURST", "M605", "ADORAMA", 40000, "added"}); },
    };
  }

  DiskImage base_;
  DiskImage empty_;
  bool nothing_done_ = false;
};

TEST_F(CrashSweepTest, AddPutAndDeleteWithAndWithoutNotes) {
  const struct {
    const char* name;
    std::function<void()> op;
  } ops[] = {
      {"ADD", [&] { AddItem({"FILM", "OLYMPUS", "OM-1", "KEH", 15000}); }},
      {"ADD with notes", [&] { AddItem({"FILM", "OLYMPUS", "OM-2", "KEH", 16000, Text('x', 260)}); }},
      {"PUT", [&] {
         ASSERT_EQ(Get(itm_, 1), ErrorCode::kNone);
         SetText(ITM.DEPT, "ARCHIVE");
         ASSERT_EQ(Put(itm_), ErrorCode::kNone);
       }},
      {"PUT with notes", [&] {
         ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
         SetText(ITM.MODEL, "AE-1");
         std::memset(ITM_NOTES, ' ', kItmNotesLength);
         std::memcpy(ITM_NOTES, "shorter now", 11);
         ASSERT_EQ(Put(itm_), ErrorCode::kNone);
       }},
      {"DELETE", [&] {
         ASSERT_EQ(Get(itm_, 5), ErrorCode::kNone);
         ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
       }},
      {"DELETE with notes", [&] {
         ASSERT_EQ(Get(itm_, 2), ErrorCode::kNone);
         ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
       }},
  };
  for (const auto& op : ops) Sweep(op.name, op.op);
}

// A log with room for one change's record: the second change finds it full
// and commits the files and starts the log again before its own record,
// the log growing first when it may.
TEST_F(CrashSweepTest, ACheckpointInsideAChangeWhenTheLogIsFull) {
  const uint64_t one_record = kChangeLogHeaderSize + 4096;
  for (const uint64_t most : {one_record, 4 * one_record}) {
    itm_.SetChangeLogSize(most);
    auto first = [&] { AddItem({"FILM", "OLYMPUS", "OM-1", "KEH", 15000, Text('x', 260)}); };
    Sweep(most == one_record ? "ADD, then ADD into a full log" : "ADD, then ADD into a full log that grows", [&] {
      first();
      AddItem({"FILM", "OLYMPUS", "OM-2", "KEH", 16000, "notes"});
    }, base_, {first});
  }
}

// Stopped anywhere in the checkpoint's writes and commits that make the
// held changes (HeldChanges), the files hold all of them or, with the log,
// are made to.
TEST_F(CrashSweepTest, ACheckpointOfSeveralHeldChanges) {
  const std::vector<std::function<void()>> changes = HeldChanges();
  auto first = [&changes](size_t n) {
    return [&changes, n] {
      for (size_t i = 0; i < n; ++i) changes[i]();
    };
  };
  Sweep("PUT twice, DELETE and ADD, then the checkpoint", first(changes.size()), base_,
        {first(1), first(2), first(3)});
}

// What the reads see of the held changes is what the files hold once the
// checkpoint has made them.
TEST_F(CrashSweepTest, HeldChangesReadAsTheFilesHoldThemAfterTheCheckpoint) {
  FaultFileSystem fs(base_);
  UseFiles(fs);
  for (const auto& change : HeldChanges()) change();
  const Inventory held = LiveRecords();
  ASSERT_EQ(held.count(1), 1u);
  EXPECT_EQ(held.at(1).second, Text('t', 250));
  ASSERT_EQ(held.count(5), 1u);  // the ADD took the slot the DELETE freed
  EXPECT_EQ(held.at(5).second, "added");
  itm_.Close();
  EXPECT_EQ(Reopen(fs.Contents(), "after the checkpoint"), held);
}

// The next open writes the logged change again: stopped anywhere in that,
// the one after finishes it, and the change is there whole.
TEST_F(CrashSweepTest, ReplayOfALoggedChange) {
  auto add = [&] { AddItem({"FILM", "OLYMPUS", "OM-2", "KEH", 16000, Text('x', 260)}); };
  // The first point after which the disk holds the logged change while the
  // files hold none of it.
  DiskImage logged;
  for (uint64_t n = 0; logged.empty(); ++n) {
    FaultFileSystem fs(base_);
    fs.CrashAfter(n);
    Run(fs, add);
    ASSERT_FALSE(!fs.crashed()) << "the ADD never logged its change";
    DiskImage image = fs.DiskAfterCrash(Unsynced::kNone);
    FaultFileSystem view(image);
    if (image.count(kLog) != 0 && ChangesWaiting(view, "/data/LENSLG.DAT", 3, true)->to_write()) logged = image;
  }
  const Inventory before = Reopen(base_, "before the ADD");
  Sweep("replay at OPEN", [&] { ASSERT_EQ(Open(itm_), ErrorCode::kNone); }, logged);
  EXPECT_NE(Reopen(logged, "replayed"), before);
}

TEST_F(CrashSweepTest, BulkAddOntoRecordsAndIntoAnEmptyFile) {
  Sweep("BULK ADD", [&] { BulkAddThree(); });
  Sweep("BULK ADD into an empty file", [&] { BulkAddThree(); }, empty_);
}

TEST_F(CrashSweepTest, BuildAndPack) {
  Sweep("BUILD", [&] { ASSERT_EQ(Build(itm_), ErrorCode::kNone); });
  Sweep("PACK", [&] { ASSERT_EQ(Pack(itm_), ErrorCode::kNone); });
}

}  // namespace
}  // namespace lenslog
