/*
 * Turns video memory into plain strings row by row, with characters and attributes kept in
 * separate passes that ScreenDump joins.
 */
#include "platform/video_text.h"

#include "base/cp437.h"

namespace lenslog {

std::string RowBytes(const VideoMemory& video, int row) {
  std::string bytes;
  bytes.reserve(kCols);
  for (int col = 1; col <= kCols; ++col) bytes += char(video.at(row, col).ch);
  return bytes;
}

std::string VideoText(const VideoMemory& video) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = Cp437ToUtf8(RowBytes(video, row));
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

std::string VideoAttributes(const VideoMemory& video) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kRows * (kCols * 2 + 1));
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const uint8_t attr = video.at(row, col).attr;
      // The high four bits come first: 0x1F is written as "1F".
      text += kHex[attr >> 4];
      text += kHex[attr & 0x0F];
    }
    text += '\n';
  }
  return text;
}

std::string ScreenDump(const VideoMemory& video, bool attributes) {
  std::string dump = VideoText(video);
  if (attributes) {
    dump += '\n';
    dump += VideoAttributes(video);
  }
  return dump;
}

}  // namespace lenslog
