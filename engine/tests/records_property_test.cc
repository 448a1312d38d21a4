// Random ADD, PUT and DELETE on the equipment file, checked after every step
// against a model held in memory: record numbers (deleted records reused last
// deleted first), RECORDS, GET by number and by key, and the walks in file
// order and in each key's order, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ops/sequence.h"
#include "engine/tests/equipment_fixture.h"

namespace lenslog {
namespace {

// Values that differ only in case give equal keys, and the empty ones give records that are
// missing from a key, so random picks soon produce both.
const char* const kDepts[] = {"", "Lab", "lab", "LAB", "Studio", "Archive"};
const char* const kMakes[] = {"", "Nikon", "nikon", "Canon"};
const char* const kModels[] = {"", "F3", "f3", "A1"};
const char* const kVenders[] = {"", "B&H", "b&h", "Adorama"};

// Cuts or fills to the exact width, so that joined components line up and compare like the fixed
// fields of a key.
std::string Padded(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The key value a record has in each key, "" for none (all components blank).
std::string KeyValue(const Item& item, size_t key) {
  std::string value;
  switch (key) {
    case 0: value = Padded(item.dept, 10) + Padded(item.make, 15); break;
    case 1: value = Padded(item.make, 15) + Padded(item.model, 15); break;
    default: value = Padded(item.vender, 30); break;
  }
  // The blank test covers the whole value: an empty department with make Nikon still has an entry
  // in key 0, and only both empty leave it out.
  return value.find_first_not_of(' ') == std::string::npos ? "" : Upper(value);
}

// Predicts what the file should hold. The deleted numbers form a stack, and slots_ is the highest
// number given out, which a delete does not lower.
class Model {
 public:
  // After deleting 3 and then 7, the next adds get 7, then 3, then slots_ + 1.
  uint32_t NextNumber() const { return deleted_.empty() ? slots_ + 1 : deleted_.back(); }
  // n must come from NextNumber; another number would be taken as a new last slot.
  void Add(uint32_t n, const Item& item) {
    if (!deleted_.empty() && deleted_.back() == n) {
      deleted_.pop_back();
    } else {
      slots_ = n;
    }
    records_[n] = item;
  }
  void Put(uint32_t n, const Item& item) { records_[n] = item; }
  void Delete(uint32_t n) {
    records_.erase(n);
    deleted_.push_back(n);
  }
  const std::map<uint32_t, Item>& records() const { return records_; }

  // Record numbers in the key's order: by value, then by number.
  std::vector<uint32_t> KeyOrder(size_t key) const {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (const auto& [n, item] : records_) {
      std::string v = KeyValue(item, key);
      if (!v.empty()) entries.emplace_back(v, n);
    }
    // Pairs compare by value first and by number second, which puts duplicates in record order.
    std::sort(entries.begin(), entries.end());
    std::vector<uint32_t> order;
    for (const auto& e : entries) order.push_back(e.second);
    return order;
  }

 private:
  std::map<uint32_t, Item> records_;
  std::vector<uint32_t> deleted_;
  uint32_t slots_ = 0;
};

class RecordsPropertyTest : public EquipmentTest, public ::testing::WithParamInterface<int> {
 protected:
  Item RandomItem() {
    auto pick = [&](const auto& list) { return std::string(list[rng_() % std::size(list)]); };
    // Costs run from -1000000 to 1000000 cents. The cast comes before the subtraction because the
    // generator's result is unsigned and would wrap below zero.
    Item item(pick(kDepts), pick(kMakes), pick(kModels), pick(kVenders),
              int64_t(rng_() % 2000001) - 1000000);
    size_t length = rng_() % 4 == 0 ? 0 : rng_() % 256;
    // Every seventh character is a blank, so notes of length 7 or 14 end in one; ExpectBufferHolds
    // strips it before comparing.
    for (size_t i = 0; i < length; ++i) item.notes += i % 7 == 6 ? ' ' : char('a' + rng_() % 26);
    return item;
  }

  void ExpectBufferHolds(const Item& item, uint32_t n) {
    EXPECT_EQ(Trimmed(ITM.DEPT), item.dept) << n;
    EXPECT_EQ(Trimmed(ITM.MAKE), item.make) << n;
    EXPECT_EQ(Trimmed(ITM.MODEL), item.model) << n;
    EXPECT_EQ(Trimmed(ITM.VENDER), item.vender) << n;
    EXPECT_EQ(UnpackDecimal(ITM.COST, 2).ToCents(), item.cents) << n;
    std::string notes = item.notes;
    while (!notes.empty() && notes.back() == ' ') notes.pop_back();
    EXPECT_EQ(NotesText(), notes) << n;
  }

  std::vector<uint32_t> WalkRecords(ErrorCode (*step)(DataFile&)) {
    std::vector<uint32_t> read;
    // The guard ends a walk that would circle for ever; 300 steps cannot add anywhere near 10000
    // records.
    for (int guard = 0; guard < 10000 && step(itm_) == ErrorCode::kNone; ++guard) {
      read.push_back(Pointer(itm_));
      // at() throws when the walk returns a number the model does not have, such as a deleted
      // record.
      ExpectBufferHolds(model_.records().at(Pointer(itm_)), Pointer(itm_));
    }
    return read;
  }

  void Check() {
    ASSERT_EQ(Records(itm_), model_.records().size());
    std::vector<uint32_t> file_order;
    for (const auto& [n, item] : model_.records()) file_order.push_back(n);
    ASSERT_EQ(Set(itm_), ErrorCode::kNone);
    ASSERT_EQ(WalkRecords(&Next), file_order);
    for (size_t key = 0; key < 3; ++key) {
      std::vector<uint32_t> order = model_.KeyOrder(key);
      ASSERT_EQ(SetKey(itm_, key), ErrorCode::kNone);
      ASSERT_EQ(WalkRecords(&Next), order) << "key " << key;
      std::reverse(order.begin(), order.end());
      // The forward walk ran to the end of the key, so the position is set afresh before going
      // backwards.
      ASSERT_EQ(SetKey(itm_, key), ErrorCode::kNone);
      ASSERT_EQ(WalkRecords(&Previous), order) << "key " << key;
    }
  }

  // One random statement: ADD, or PUT or DELETE of a record reached by
  // number or through a key.
  void Step() {
    const auto& records = model_.records();
    // With records present, 0 to 3 add, 4 to 6 put and 7 to 9 delete. An empty file can only be
    // added to.
    const int choice = int(rng_() % 10);
    if (records.empty() || choice < 4) {
      Item item = RandomItem();
      const uint32_t expected = model_.NextNumber();
      EXPECT_EQ(AddItem(item), expected);
      model_.Add(expected, item);
      return;
    }
    auto it = records.begin();
    std::advance(it, rng_() % records.size());
    const uint32_t n = it->first;
    // A copy, because records refers to the model's own map and the put or delete below changes or
    // removes this entry.
    Item item = it->second;
    // Reach the record by number or through a key, as the browses do.
    if (choice % 2 == 0 || KeyValue(item, 0).empty()) {
      ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
    } else {
      Fill(item);
      ASSERT_EQ(GetByKey(itm_, 0), ErrorCode::kNone);
      const auto order = model_.KeyOrder(0);
      auto first = std::find_if(order.begin(), order.end(), [&](uint32_t m) {
        return KeyValue(records.at(m), 0) == KeyValue(item, 0);
      });
      ASSERT_EQ(Pointer(itm_), *first);
      // Among equal keys GetByKey reads the lowest record number, so the chosen record may still
      // have to be fetched by its own.
      if (Pointer(itm_) != n) {
        ASSERT_EQ(Get(itm_, n), ErrorCode::kNone);
      }
    }
    ExpectBufferHolds(item, n);
    if (choice < 7) {
      Item changed = RandomItem();
      if (choice == 5) changed.notes = item.notes;  // data only
      if (choice == 6) changed = Item(item.dept, item.make, item.model, item.vender, item.cents,
                                      changed.notes);  // notes only
      Fill(changed);
      ASSERT_EQ(Put(itm_), ErrorCode::kNone);
      model_.Put(n, changed);
    } else {
      ASSERT_EQ(Delete(itm_), ErrorCode::kNone);
      model_.Delete(n);
    }
  }

  // Seeded from the test parameter, so each instance repeats the same steps on every run.
  std::mt19937 rng_{uint32_t(GetParam())};
  Model model_;
};

TEST_P(RecordsPropertyTest, MatchesTheModelAfterEveryStep) {
  for (int step = 0; step < 300; ++step) {
    Step();
    // A failed ASSERT inside Step or Check returns only from that function, so the loop has to
    // stop itself before file and model drift apart.
    if (HasFatalFailure()) return;
    // True at steps 49, 99 and so on up to 299; the Check that follows then reads the reopened
    // files.
    if (step % 50 == 49) {  // the files on disk say the same after a reopen
      itm_.Close();
      ASSERT_EQ(Open(itm_), ErrorCode::kNone);
    }
    Check();
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordsPropertyTest, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace lenslog
