/*
 * Collects a screen's elements in drawing order and hands them over as one structure. Texts,
 * repeats and box edges all end as appended elements, with their strings kept beside them. Finish
 * comes last, because it moves both stores out of the builder.
 */
#include "app/screen_builder.h"

#include <utility>

namespace lenslog {

using enum ElementKind;

uint16_t ScreenBuilder::Add(Element e) {
  screen_.elements.push_back(e);
  return uint16_t(screen_.elements.size() - 1);
}

uint16_t ScreenBuilder::Repeat(int down, Ref index, int step) {
  return Add({.kind = kRepeat, .down = uint8_t(down), .row_step = uint8_t(step), .index = index});
}

uint16_t ScreenBuilder::Text(int row, int col, uint8_t colour, std::string text, uint16_t repeat) {
  // A deque leaves its strings in place as it grows, so what earlier elements refer to stays
  // valid.
  screen_.texts.push_back(std::move(text));
  return Add({.kind = kText, .options = kStoredText | kRunLength, .colour = colour,
              .row = uint8_t(row), .col = uint8_t(col), .repeat = repeat,
              .text = screen_.texts.back()});
}

void ScreenBuilder::TextRows(int row, int col, int rows, uint8_t colour, const std::string& text) {
  const uint16_t repeat = Repeat(rows);
  Text(row, col, colour, text, repeat);
}

void ScreenBuilder::SingleBox(int row, int col, int rows, int cols, uint8_t frame, uint8_t inside) {
  const int inner = cols - 2;
  Text(row, col, frame, "\xDA" + Run('\xC4', inner) + "\xBF");
  if (rows > 2) {
    TextRows(row + 1, col, rows - 2, frame, "\xB3");
    TextRows(row + 1, col + 1, rows - 2, inside, Run(' ', inner));
    TextRows(row + 1, col + cols - 1, rows - 2, frame, "\xB3");
  }
  Text(row + rows - 1, col, frame, "\xC0" + Run('\xC4', inner) + "\xD9");
}

std::string ScreenBuilder::Run(char ch, int count) {
  std::string run;
  // The count is one byte, so 300 becomes runs of 255 and 45; zero or less gives an empty string.
  for (int left = count; left > 0; left -= 255) {
    run += '\xFF';
    run += ch;
    run += char(left > 255 ? 255 : left);
  }
  return run;
}

BuiltScreen ScreenBuilder::Finish(ScreenDecl header) {
  BuiltScreen done = std::move(screen_);
  done.decl = header;
  // Set after the move, so the header refers to the elements in their new owner.
  done.decl.elements = done.elements;
  return done;
}

}  // namespace lenslog
