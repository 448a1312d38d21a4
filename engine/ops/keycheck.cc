/*
 * Walks a key's tree from the root down, one level at a time, and returns the first fault as text,
 * or an empty string. For each level it collects the child numbers from the nodes above, reads the
 * same level again along its chain of links, and demands that both lists agree. The last level
 * reached is checked as leaves against the header. The set of used nodes is shared by all levels,
 * which exposes a node that appears twice and, at the end, the nodes the tree does not use.
 */
#include "engine/ops/keycheck.h"

#include <cstring>
#include <set>
#include <vector>

#include "base/endian.h"

namespace lenslog {
namespace {

using Fault = std::string;

struct Checker {
  explicit Checker(KeyFile& k) : kf(k) {}
  KeyFile& kf;
  // These members are initialised from kf in the order of declaration, so kf has to stay declared
  // above them.
  const KeyHeader& h = kf.header();
  const unsigned es = kf.entry_size();
  const unsigned kl = kf.key_length();
  std::set<uint32_t> used;
  Status failure;

  // Reads node n, keeping the first failure that halts.
  Result<KeyNode> Read(uint32_t n) {
    auto node = kf.ReadNode(n);
    if (!node.ok() && failure.ok()) failure = node.status();
    return node;
  }

  Fault At(uint32_t n, const std::string& what) const { return "node " + std::to_string(n) + ": " + what; }

  // Reads the chain of one level from its leftmost node.
  Fault Chain(uint32_t first, std::vector<uint32_t>& numbers, std::vector<KeyNode>& nodes) {
    uint32_t prev = 0;
    for (uint32_t n = first; n != 0;) {
      // No chain can hold more nodes than the file, so a longer one is refused before another node
      // is read.
      if (numbers.size() >= h.nodes) return At(n, "chain longer than the file");
      auto node = Read(n);
      if (!node.ok()) return At(n, "unreadable");
      if (node->prev() != prev) return At(n, "previous link " + std::to_string(node->prev()));
      if (!used.insert(n).second) return At(n, "used twice");
      numbers.push_back(n);
      nodes.push_back(*node);
      prev = n;
      n = node->next();
    }
    return "";
  }

  Fault Check() {
    if (h.depth < 1) return "depth 0";
    auto root = Read(h.root);
    if (!root.ok()) return "root unreadable";
    if (root->next() || root->prev() || root->parent()) return At(h.root, "root has links");
    std::vector<uint32_t> level_numbers = {h.root};
    std::vector<KeyNode> level_nodes = {*root};
    used.insert(h.root);
    // Each round goes down one level: with depth 3 two rounds run and leave the leaves in
    // level_nodes. With depth 1 none runs, and the root is itself the only leaf.
    for (unsigned level = 1; level < h.depth; ++level) {
      std::vector<uint32_t> children;
      for (size_t k = 0; k < level_nodes.size(); ++k) {
        const KeyNode& node = level_nodes[k];
        if (node.count() == 0) return At(level_numbers[k], "empty interior node");
        for (unsigned i = 0; i < node.count(); ++i) children.push_back(node.number(i, es));
      }
      std::vector<uint32_t> numbers;
      std::vector<KeyNode> nodes;
      if (Fault f = Chain(children.front(), numbers, nodes); !f.empty()) return f;
      // Once the lists are equal, nodes stands in the order of the parents' entries. That lets the
      // one counter c, which runs on across all parents, pair each entry with its child.
      if (numbers != children) return "level " + std::to_string(level + 1) + " differs from its parents' entries";
      size_t c = 0;
      for (size_t k = 0; k < level_nodes.size(); ++k) {
        const KeyNode& parent = level_nodes[k];
        for (unsigned i = 0; i < parent.count(); ++i, ++c) {
          const KeyNode& child = nodes[c];
          if (child.parent() != level_numbers[k]) return At(numbers[c], "wrong parent");
          if (child.count() == 0) return At(numbers[c], "empty node in the tree");
          // The key value starts after the first four bytes of an entry, so only the values are
          // compared, not the numbers before them.
          if (std::memcmp(parent.entry(i, es) + 4, child.entry(child.count() - 1, es) + 4, kl) != 0) {
            return At(level_numbers[k], "separator is not the child's greatest value");
          }
        }
      }
      level_numbers = numbers;
      level_nodes = nodes;
    }
    return CheckLeaves(level_numbers, level_nodes);
  }

  Fault CheckLeaves(const std::vector<uint32_t>& numbers, const std::vector<KeyNode>& leaves) {
    uint32_t entries = 0;
    const uint8_t* before = nullptr;
    for (size_t k = 0; k < leaves.size(); ++k) {
      for (unsigned i = 0; i < leaves[k].count(); ++i, ++entries) {
        const uint8_t* e = leaves[k].entry(i, es);
        if (before) {
          int c = std::memcmp(before + 4, e + 4, kl);
          // Equal values must be in rising order of their numbers: 5 then 9 passes, while 9 then
          // 5, or 5 twice, is a fault. As before is not reset between leaves, the last entry of
          // one is also compared with the first of the next.
          if (c > 0 || (c == 0 && GetU32(before) >= GetU32(e))) {
            return At(numbers[k], "entries out of order");
          }
        }
        before = e;
      }
    }
    if (entries != h.entries) return "header counts " + std::to_string(h.entries) + " entries, tree has " +
                                      std::to_string(entries);
    if (numbers.back() != h.last_leaf) return "last leaf is " + std::to_string(numbers.back());
    const KeyNode& first = leaves.front();
    const KeyNode& last = leaves.back();
    // An empty key is a root leaf without entries, for which the header must give 0 as first and
    // last record.
    uint32_t first_record = first.count() ? first.number(0, es) : 0;
    uint32_t last_record = last.count() ? last.number(last.count() - 1, es) : 0;
    if (first_record != h.first_record) return "first record " + std::to_string(h.first_record);
    if (last_record != h.last_record) return "last record " + std::to_string(h.last_record);
    for (uint32_t n = 1; n <= h.nodes; ++n) {
      if (used.count(n)) continue;
      auto node = Read(n);
      if (!node.ok() || *node != KeyNode()) return At(n, "unused but not zero");
    }
    return "";
  }
};

}  // namespace

std::string CheckKeyFile(KeyFile& kf, Status* read_failure) {
  Checker checker(kf);
  std::string fault = checker.Check();
  if (read_failure != nullptr) *read_failure = checker.failure;
  return fault;
}

}  // namespace lenslog
