/*
 * Holds one program-wide byte map and a flag for whether it applies; until a table is loaded,
 * lookups return the byte itself.
 */
#include "engine/collate.h"

#include <array>
#include <cstring>

namespace lenslog {
namespace {
std::array<uint8_t, 256> g_table;
bool g_loaded = false;
}  // namespace

const uint8_t* CollatingTable() { return g_loaded ? g_table.data() : nullptr; }

void SetCollatingTable(const uint8_t* table) {
  g_loaded = table != nullptr;
  if (g_loaded) std::memcpy(g_table.data(), table, g_table.size());
}

uint8_t Collate(uint8_t c) { return g_loaded ? g_table[c] : c; }

}  // namespace lenslog
