// Two ways of sorting, tried in this order:
//
//   - by groups: keys often hold few distinct values (a handful of
//     departments or makes). Each distinct value is found once through a hash
//     table and the distinct values alone are sorted; the entries are then
//     placed group after group, each group in the order its entries came.
//     BUILD adds entries slot by slot, so their record numbers rise, and
//     within a group that order is the record number order. When the record
//     numbers do not rise, or the distinct values grow past an eighth of the
//     entries, grouping gives way to
//   - the general sort: the value's first eight bytes as one number beside
//     each entry's index, so that most comparisons touch no entry.
#include "engine/ops/entry_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "base/endian.h"

namespace lenslog {
namespace {

constexpr uint32_t kNoGroup = UINT32_MAX;
constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;

// Every bit of the value reaches the low bits that pick the table slot:
// each word is mixed in by a multiplication, which carries a bit only
// upwards, and the last steps fold the high bits down again.
uint64_t HashOf(const uint8_t* value, unsigned length) {
  uint64_t h = length;
  for (unsigned at = 0; at < length; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, value + at, std::min(8u, length - at));
    h = (h ^ word) * kMix;
    h ^= h >> 29;
  }
  h ^= h >> 32;
  h *= kMix;
  return h ^ (h >> 32);
}

// The first eight bytes of a value (zeros past its end) as a number that
// orders as the bytes do.
uint64_t LeadOf(const uint8_t* value, unsigned length) {
  uint64_t lead = 0;
  for (unsigned i = 0; i < 8; ++i) lead = (lead << 8) | (i < length ? value[i] : 0);
  return lead;
}

class Entries {
 public:
  Entries(const std::vector<uint8_t>& bytes, unsigned entry_size)
      : bytes_(bytes), es_(entry_size), count_(bytes.size() / entry_size) {}

  size_t count() const { return count_; }
  unsigned value_length() const { return es_ - 4; }
  const uint8_t* entry(size_t i) const { return bytes_.data() + i * es_; }
  const uint8_t* value(size_t i) const { return entry(i) + 4; }
  bool SameValue(size_t i, size_t j) const { return std::memcmp(value(i), value(j), value_length()) == 0; }

  // The entries in the order given by their indexes.
  std::vector<uint8_t> Gathered(const std::vector<uint32_t>& order) const {
    std::vector<uint8_t> out(bytes_.size());
    uint8_t* to = out.data();
    for (uint32_t i : order) to = std::copy_n(entry(i), es_, to);
    return out;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  unsigned es_;
  size_t count_;
};

// Each entry's group of equal values; groups are numbered as they first
// appear and remember that entry. Empty when grouping does not pay or does
// not apply (see above).
struct Groups {
  std::vector<uint32_t> of_entry;
  std::vector<uint32_t> first_entry;
  std::vector<uint32_t> sizes;

  bool Find(const Entries& entries) {
    const size_t most = entries.count() / 8 + 1;
    const size_t slots = std::bit_ceil(most * 2);
    std::vector<uint32_t> table(slots, kNoGroup);
    of_entry.resize(entries.count());
    for (size_t i = 0; i < entries.count(); ++i) {
      if (i > 0 && GetU32(entries.entry(i)) <= GetU32(entries.entry(i - 1))) return false;
      size_t slot = HashOf(entries.value(i), entries.value_length()) & (slots - 1);
      while (table[slot] != kNoGroup && !entries.SameValue(first_entry[table[slot]], i)) {
        slot = (slot + 1) & (slots - 1);
      }
      if (table[slot] == kNoGroup) {
        if (first_entry.size() == most) return false;
        table[slot] = uint32_t(first_entry.size());
        first_entry.push_back(uint32_t(i));
        sizes.push_back(0);
      }
      of_entry[i] = table[slot];
      ++sizes[table[slot]];
    }
    return true;
  }

  // The entries group after group, the groups in value order: each entry
  // is copied to the next place of its group, so the copy writes as many
  // streams as there are groups, each front to back.
  std::vector<uint8_t> Placed(const Entries& entries) const {
    std::vector<uint32_t> by_value(first_entry.size());
    std::iota(by_value.begin(), by_value.end(), 0u);
    const unsigned kl = entries.value_length();
    std::sort(by_value.begin(), by_value.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(entries.value(first_entry[a]), entries.value(first_entry[b]), kl) < 0;
    });
    std::vector<size_t> next(first_entry.size());
    size_t start = 0;
    for (uint32_t g : by_value) {
      next[g] = start;
      start += sizes[g];
    }
    const unsigned es = kl + 4;
    std::vector<uint8_t> out(entries.count() * es);
    for (size_t i = 0; i < entries.count(); ++i) std::memcpy(&out[next[of_entry[i]]++ * es], entries.entry(i), es);
    return out;
  }
};

std::vector<uint32_t> GeneralOrder(const Entries& entries) {
  struct Lead {
    uint64_t bytes;
    uint32_t index;
  };
  const unsigned kl = entries.value_length();
  std::vector<Lead> leads(entries.count());
  for (size_t i = 0; i < leads.size(); ++i) leads[i] = {LeadOf(entries.value(i), kl), uint32_t(i)};
  const unsigned es = kl + 4;
  std::sort(leads.begin(), leads.end(), [&](const Lead& a, const Lead& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    return EntryBefore(entries.entry(a.index), entries.entry(b.index), es);
  });
  std::vector<uint32_t> order(leads.size());
  for (size_t i = 0; i < leads.size(); ++i) order[i] = leads[i].index;
  return order;
}

}  // namespace

bool EntryBefore(const uint8_t* a, const uint8_t* b, unsigned entry_size) {
  const int c = std::memcmp(a + 4, b + 4, entry_size - 4);
  return c < 0 || (c == 0 && GetU32(a) < GetU32(b));
}

EntryMerge::EntryMerge(std::span<const std::vector<uint8_t>> parts, unsigned entry_size)
    : es_(entry_size), leaves_(std::bit_ceil(std::max<uint32_t>(2, uint32_t(parts.size())))) {
  at_.assign(leaves_, nullptr);
  end_.assign(leaves_, nullptr);
  for (size_t p = 0; p < parts.size(); ++p) {
    at_[p] = parts[p].data();
    end_[p] = parts[p].data() + parts[p].size();
  }
  // Each node's winner from its two children's, leaves up; each keeps the loser.
  std::vector<uint32_t> winner(2 * leaves_);
  for (uint32_t p = 0; p < leaves_; ++p) winner[leaves_ + p] = p;
  loser_.assign(leaves_, 0);
  for (uint32_t node = leaves_ - 1; node >= 1; --node) {
    const uint32_t a = winner[2 * node], b = winner[2 * node + 1];
    winner[node] = Before(a, b) ? a : b;
    loser_[node] = Before(a, b) ? b : a;
  }
  winner_ = winner[1];
  FindRunnerUp();
}

// The winner's rivals are the losers on its way to the root, each the best
// of the other side there.
void EntryMerge::FindRunnerUp() {
  uint32_t node = (leaves_ + winner_) / 2;
  runner_up_ = loser_[node];
  for (node /= 2; node >= 1; node /= 2) {
    if (Before(loser_[node], runner_up_)) runner_up_ = loser_[node];
  }
}

bool EntryMerge::Before(uint32_t a, uint32_t b) const {
  if (at_[a] == end_[a]) return false;
  return at_[b] == end_[b] || EntryBefore(at_[a], at_[b], es_);
}

const uint8_t* EntryMerge::Take() {
  uint32_t part = winner_;
  const uint8_t* taken = at_[part];
  at_[part] += es_;
  // Entries come in long runs from one part; while its next entry still
  // comes first, the other parts' places in the tree stay as they are.
  if (Before(part, runner_up_)) return taken;
  for (uint32_t node = (leaves_ + part) / 2; node >= 1; node /= 2) {
    if (Before(loser_[node], part)) std::swap(loser_[node], part);
  }
  winner_ = part;
  FindRunnerUp();
  return taken;
}

void SortEntries(std::vector<uint8_t>& bytes, unsigned entry_size) {
  const Entries entries(bytes, entry_size);
  Groups groups;
  std::vector<uint8_t> sorted = groups.Find(entries) ? groups.Placed(entries) : entries.Gathered(GeneralOrder(entries));
  bytes.swap(sorted);
}

}  // namespace lenslog
