// The help file LENSLG.HLP: its header, its index of windows and the window
// records with their cross-references and coded cell images. This module only
// reads and writes the bytes; the viewer (help/help.h) places and draws.
//
// All numbers are little-endian. Every read is bounds-checked: a damaged file
// yields ErrorCode::kInvalidFormat or ErrorCode::kInvalidData, never a read past what was read.
//
// File layout:
//
//   OFFSET        SIZE  MEANING
//   0             2     signature: kHelpPairCoded (0x49DE) or kHelpByteCoded (0x49E0)
//   2             4     offset of the index; at least 7
//   index offset  12 n  index entries, to the end of the file (a trailing
//                       fragment shorter than 12 bytes is ignored)
//
// Index entry:
//
//   OFFSET  SIZE  MEANING
//   0       8     window name, upper case, padded with blanks
//   8       4     offset of the window record in the file
//
// Window record:
//
//   OFFSET  SIZE  MEANING
//   0       2     length of the coded first stream (the cell image)
//   2       2     length of the coded second stream (the cell flags)
//   4       2     reserved (kept as read, written as given)
//   6       1     height in rows (1..25)
//   7       1     width in columns (1..80)
//   8       1     bit 7 set: top row of a fixed position in bits 0-6;
//                 bit 7 clear: the window is placed next to the current field
//   9       1     left column of a fixed position
//   10      1     cross-reference count byte N
//   11      ...   N = 0: none; N = 1: one short record (10 bytes);
//                 N >= 2: N - 1 positioned records (14 bytes each)
//   then    len1  coded first stream
//   then    len2  coded second stream
//
// Positioned cross-reference (the short record is its last 10 bytes and has
// no position: the window's only reference, followed by Enter or PgDn):
//
//   OFFSET  SIZE  MEANING
//   0       1     row, relative to the window, from 1
//   1       1     column, relative to the window, from 1
//   2       1     width in columns, at least 1
//   3       1     highlight colour (used when bit 0 of the flags is set)
//   4       1     colour flags: bit 0 use the highlight colour; otherwise the
//                 highlight is the screen colour modified by 0x04 intense,
//                 0x08 blink, 0x02 foreground and background exchanged
//   5       1     selection letter; a blank takes the first non-blank
//                 character of the screen text under the reference
//   6       8     target window name, upper case, padded with blanks
//
// Stream coding, pair-coded files (0x49DE): a sequence of 2-byte units; a unit
// whose first byte is 0xFF starts a 4-byte run (0xFF, a 2-byte unit, a count)
// that stands for the unit repeated count times; any other unit stands for
// itself. The first stream decodes to (character, colour) per cell, row by
// row; the second to one flags byte per cell (padded to whole units), which
// only adjusts colours on a monochrome display.
//
// Stream coding, byte-coded files (0x49E0): a leading mode byte; 0 means the
// rest is stored plainly, otherwise a 0x00 byte starts a 3-byte run (0x00,
// the byte, a count). The first stream decodes to every character of the
// window followed by every colour; the second to one flags byte per cell:
// with kCellSeeThrough set a blank cell shows the character beneath, and when
// the bits kCellSeeThrough and 0x40 read 0x20 the cell's colour is the colour
// beneath modified by the flag bits 0x04, 0x08 and 0x02 as above.
//
// An empty second stream means every flags byte is 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/files.h"
#include "platform/video.h"

namespace lenslog {

inline constexpr uint16_t kHelpPairCoded = 0x49DE;
inline constexpr uint16_t kHelpByteCoded = 0x49E0;

inline constexpr size_t kHelpHeaderSize = 6;
inline constexpr uint32_t kHelpMinIndexOffset = 7;
inline constexpr size_t kHelpIndexEntrySize = 12;
inline constexpr size_t kHelpWindowHeaderSize = 11;
inline constexpr size_t kHelpRefSize = 14;
inline constexpr size_t kHelpShortRefSize = 10;
inline constexpr size_t kTopicSize = 8;

// Per-cell and per-reference colour flags.
inline constexpr uint8_t kRefUseHighlight = 0x01;
inline constexpr uint8_t kFlagExchange = 0x02;
inline constexpr uint8_t kFlagIntense = 0x04;
inline constexpr uint8_t kFlagBlink = 0x08;
inline constexpr uint8_t kCellSeeThrough = 0x20;
inline constexpr uint8_t kCellOwnColour = 0x40;

// Error codes of the run-time table used for a damaged help file.

// A topic or window name as stored: cut or padded with blanks to 8
// characters and turned into upper case.
std::string TopicName(std::string_view name);

// `attr` modified by the flag bits kFlagExchange, kFlagIntense, kFlagBlink.
uint8_t ModifyColour(uint8_t attr, uint8_t flags);

struct HelpIndexEntry {
  std::string name;       // 8 characters
  uint32_t offset = 0;    // of the window record
  uint8_t last_ref = 1;   // in memory only: the reference last selected, from 1
};

struct HelpIndex {
  uint16_t signature = kHelpByteCoded;
  std::vector<HelpIndexEntry> entries;

  // The first entry named `name` (already a TopicName), or nullptr.
  HelpIndexEntry* Find(std::string_view name);
};

struct HelpRef {
  uint8_t row = 0;  // relative to the window, from 1; 0 in a short record
  uint8_t col = 0;
  uint8_t width = 0;
  uint8_t highlight = 0;
  uint8_t flags = 0;
  uint8_t letter = ' ';
  std::string target;  // 8 characters
  friend bool operator==(const HelpRef&, const HelpRef&) = default;
};

struct HelpWindow {
  uint8_t height = 0;
  uint8_t width = 0;
  bool fixed = false;  // placed at top/left instead of next to the field
  uint8_t top = 0;     // 1..127 when fixed
  uint8_t left = 0;
  uint16_t reserved = 0;
  // True for the one short reference without a position; the refs then hold
  // exactly that one.
  bool short_ref = false;
  std::vector<HelpRef> refs;
  std::vector<Cell> cells;     // height * width, row by row
  std::vector<uint8_t> flags;  // height * width
  friend bool operator==(const HelpWindow&, const HelpWindow&) = default;
};

// Reads the header and the index. Fails with ErrorCode::kInvalidFormat when the file is
// shorter than its header, has another signature or an index offset below 7
// or past the end; with the files layer's code when a read fails.
Result<HelpIndex> ReadHelpIndex(File& file);

// Reads and decodes the window record at `offset`. Fails with ErrorCode::kInvalidData
// when the record runs past the end of the file, a reference lies outside
// the window, or a stream is damaged or decodes to more or fewer cells than
// the window has.
Result<HelpWindow> ReadHelpWindow(File& file, uint16_t signature, uint32_t offset);

// The same from the bytes of a record (starting at its header).
Result<HelpWindow> DecodeHelpWindow(std::span<const uint8_t> record, uint16_t signature);

// The bytes of one window record, streams coded for `signature`.
// REQUIRES: cells and flags hold height * width entries; a short_ref window
// has exactly one reference; at most 254 references.
std::vector<uint8_t> EncodeHelpWindow(const HelpWindow& window, uint16_t signature);

struct NamedHelpWindow {
  std::string name;
  HelpWindow window;
};

// The bytes of a whole help file: header, the window records in the order
// given, then the index in the same order. Names are written as given, cut
// or padded to 8 bytes: callers pass them through TopicName().
std::vector<uint8_t> EncodeHelpFile(uint16_t signature, const std::vector<NamedHelpWindow>& windows);

// Writes EncodeHelpFile() to `path`, replacing the file atomically.
Status WriteHelpFile(FileSystem& fs, const std::string& path, uint16_t signature,
                     const std::vector<NamedHelpWindow>& windows);

}  // namespace lenslog
