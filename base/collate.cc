/*
 * Turns the bytes of text into the bytes that keys hold, through the upper-case table g_upper and
 * the collating table g_table. Both steps are folded into g_key_text, so that a key needs one
 * lookup per byte; each setter ends by filling it again.
 */
#include "base/collate.h"

#include <array>
#include <cstring>

namespace lenslog {
namespace {
std::array<uint8_t, 256> g_table;
bool g_loaded = false;

std::array<uint8_t, 256> DefaultUpper() {
  std::array<uint8_t, 256> upper;
  for (unsigned c = 0; c < 256; ++c) upper[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}
std::array<uint8_t, 256> g_upper = DefaultUpper();

// [0]: the bytes as they are, [1]: upper-cased; both collated.
std::array<std::array<uint8_t, 256>, 2> g_key_text;

void UpdateKeyText() {
  for (unsigned c = 0; c < 256; ++c) {
    g_key_text[0][c] = Collate(uint8_t(c));
    g_key_text[1][c] = Collate(UpperCase(uint8_t(c)));
  }
}
// Fills g_key_text at program start. It stands below g_upper because the variables of one file are
// initialized in order.
[[maybe_unused]] const bool kKeyTextReady = (UpdateKeyText(), true);
}  // namespace

void SetCollatingTable(const uint8_t* table) {
  g_loaded = table != nullptr;
  if (g_loaded) std::memcpy(g_table.data(), table, g_table.size());
  UpdateKeyText();
}

uint8_t Collate(uint8_t c) { return g_loaded ? g_table[c] : c; }

uint8_t UpperCase(uint8_t c) { return g_upper[c]; }

void SetCaseLetters(std::string_view lower, std::string_view upper) {
  g_upper = DefaultUpper();
  for (size_t i = 0; i < lower.size() && i < upper.size(); ++i) g_upper[uint8_t(lower[i])] = uint8_t(upper[i]);
  UpdateKeyText();
}

const uint8_t* KeyTextTable(bool upper) { return g_key_text[upper ? 1 : 0].data(); }

}  // namespace lenslog
