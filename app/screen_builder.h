// Building the screen structure of an application screen once, at its first
// use: elements are appended in drawing order and the builder keeps the
// texts it makes (runs, rows of frame characters), so that the finished
// structure can refer to them for the rest of the run.
//
//   static const BuiltScreen kScreen = [] {
//     ScreenBuilder b;
//     const uint16_t rows = b.Repeat(10);
//     b.Text(2, 1, 0x09, "\xBA", rows);
//     return b.Finish({.colour = 0x1F, .rows = 25, ...});
//   }();
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_decl.h"

namespace lenslog {

// A finished screen: its elements and the header over them. Not copyable
// (the header refers to the elements).
struct BuiltScreen {
  std::deque<std::string> texts;
  std::vector<Element> elements;
  ScreenDecl decl;

  BuiltScreen() = default;
  BuiltScreen(BuiltScreen&&) = default;
  BuiltScreen(const BuiltScreen&) = delete;
};

class ScreenBuilder {
 public:
  // Appends an element; returns its index in the table.
  uint16_t Add(Element e);
  // A repeat of `down` cells, `step` rows apart, with the index variable.
  uint16_t Repeat(int down, Ref index = kNoRef, int step = 1);
  // A text, run-length coded (see Run), kept by the builder.
  uint16_t Text(int row, int col, uint8_t colour, std::string text, uint16_t repeat = kNoElement);
  // The same text on `rows` rows from `row`.
  void TextRows(int row, int col, int rows, uint8_t colour, const std::string& text);
  // A single-line box of rows x cols from (row, col), its inside blank in
  // `inside`.
  void SingleBox(int row, int col, int rows, int cols, uint8_t frame, uint8_t inside);
  // `count` times the character, as a coded run.
  static std::string Run(char ch, int count);

  // The structure with the header's options, colour, size, place and help.
  BuiltScreen Finish(ScreenDecl header);

 private:
  BuiltScreen screen_;
};

}  // namespace lenslog
