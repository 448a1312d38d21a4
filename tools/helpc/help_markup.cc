/*
 * Parses one line of help markup into runs and lays them into the cells of a window. ParseLine
 * cuts the line up, sending each {...} to ReadGroup, which splits it at | and lets ApplyHead
 * decide from the first part what the group means. PlaceLine then writes the runs from left to
 * right and records the references. Text is converted to code page 437 while parsing, so from then
 * on one byte is one cell and sizes are widths.
 */
#include "tools/helpc/help_markup.h"

#include <vector>

#include "base/cp437.h"

namespace lenslog {
namespace {

constexpr std::string_view kEscapable = "{}|~\\";

// A stretch of cells that share their colour, flags and reference.
struct Run {
  std::string text;  // code page 437
  std::optional<uint8_t> colour;
  uint8_t flags = 0;
  bool is_ref = false;
  std::string target;
  uint8_t letter = ' ';
};

struct Parsed {
  std::vector<Run> runs;
  std::string error;
};

// Fails as a whole on malformed UTF-8, on a control character below 0x20, which includes the tab,
// or on a character the code page lacks.
std::optional<std::string> ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    if (step.kind != Utf8Step::kChar || step.ch < 0x20) return std::nullopt;
    const auto byte = UnicodeToCp437(step.ch);
    if (!byte) return std::nullopt;
    out.push_back(char(*byte));
    utf8.remove_prefix(step.length);
  }
  return out;
}

// Reads escaped text from line[i] up to an unescaped { } | ~ or the end.
std::optional<std::string> ReadText(std::string_view line, size_t& i) {
  // Collects raw bytes and converts them at the end. The markup characters are ASCII and so cannot
  // occur inside a multi-byte UTF-8 character.
  std::string utf8;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      if (i + 1 >= line.size() || kEscapable.find(line[i + 1]) == std::string_view::npos) return std::nullopt;
      utf8.push_back(line[++i]);
    } else if (kEscapable.find(c) != std::string_view::npos) {
      // Leaves i on the markup character, for the caller to judge.
      break;
    } else {
      utf8.push_back(c);
    }
  }
  return ToCp437(utf8);
}

}  // namespace

std::optional<uint8_t> ParseColour(std::string_view s) {
  if (s.size() != 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const int hi = digit(s[0]), lo = digit(s[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  // "4E" gives 4 * 16 + 14 = 0x4E.
  return uint8_t(hi * 16 + lo);
}

namespace {

std::optional<uint8_t> BeneathFlags(std::string_view mods) {
  // Starts from the see-through flag, so {~|text} without modifiers is valid and has flags that
  // are not zero.
  uint8_t flags = kCellSeeThrough;
  for (char m : mods) {
    if (m == 'i') flags |= kFlagIntense;
    else if (m == 'b') flags |= kFlagBlink;
    else if (m == 'x') flags |= kFlagExchange;
    else return std::nullopt;
  }
  return flags;
}

// Gives `run` its meaning from the head of a {head|text|letter} group.
std::optional<std::string> ApplyHead(std::string_view head, const std::vector<std::string>& tail, Run& run) {
  // A head that starts with # or ~ is taken as colour or flags before the reference rules are
  // tried.
  if (!head.empty() && head[0] == '#') {
    run.colour = ParseColour(head.substr(1));
    if (!run.colour) return "{#..|...} needs two hexadecimal digits";
    return tail.size() == 1 ? std::nullopt : std::optional<std::string>("{#..|text} takes one text");
  }
  if (!head.empty() && head[0] == '~') {
    auto flags = BeneathFlags(head.substr(1));
    if (!flags) return "{~..|...} takes the modifiers i, b and x";
    run.flags = *flags;
    return tail.size() == 1 ? std::nullopt : std::optional<std::string>("{~..|text} takes one text");
  }
  if (head.empty() || head.size() > kTopicSize || head.find(' ') != std::string_view::npos)
    return "a reference needs a window name of up to 8 characters";
  if (tail.size() > 2 || (tail.size() == 2 && tail[1].size() != 1)) return "a reference's letter is one character";
  run.is_ref = true;
  run.target = TopicName(head);
  // Without a third part the letter stays the blank that Run starts with.
  if (tail.size() == 2) run.letter = uint8_t(tail[1][0]);
  return std::nullopt;
}

// Reads a {...} group from line[i] (at the '{') into `run`.
std::optional<std::string> ReadGroup(std::string_view line, size_t& i, Run& run) {
  ++i;
  std::vector<std::string> parts;
  // ReadText stops at an unescaped ~, so a leading one is stepped over here and put back in front
  // of the first part. {~ib|text} thus reaches ApplyHead with the head "~ib".
  const bool beneath = i < line.size() && line[i] == '~';
  if (beneath) ++i;
  while (true) {
    auto part = ReadText(line, i);
    if (part && beneath && parts.empty()) part->insert(0, "~");
    if (!part) return "a character that code page 437 lacks, or a stray backslash";
    parts.push_back(*part);
    if (i >= line.size()) return "{ without }";
    if (line[i] == '}') break;
    if (line[i] != '|') return "{ or ~ inside {...}";
    ++i;
  }
  ++i;
  // Ensures that the tail has at least one entry once the head is taken off, which ApplyHead and
  // the reads of parts[0] below rely on.
  if (parts.size() < 2) return "{...} needs a text after |";
  const std::string head = parts[0];
  parts.erase(parts.begin());
  if (auto err = ApplyHead(head, parts, run)) return err;
  if (parts[0].empty()) return "{...} with an empty text";
  run.text = parts[0];
  return std::nullopt;
}

Parsed ParseLine(std::string_view line, bool see_through) {
  Parsed out;
  for (size_t i = 0; i < line.size();) {
    Run run;
    if (line[i] == '{') {
      if (auto err = ReadGroup(line, i, run)) return {{}, *err};
    } else if (line[i] == '~') {
      // A lone ~ stands for one cell: a blank with the see-through flag.
      run.text = " ";
      run.flags = kCellSeeThrough;
      ++i;
    } else if (line[i] == '}' || line[i] == '|') {
      return {{}, std::string("unescaped ") + line[i]};
    } else {
      auto text = ReadText(line, i);
      if (!text) return {{}, "a character that code page 437 lacks, or a stray backslash"};
      run.text = *text;
    }
    // Catches both ~ and {~...}, as these are the runs that carry flags.
    if (run.flags != 0 && !see_through) return {{}, "see-through cells need @layout byte"};
    out.runs.push_back(std::move(run));
  }
  return out;
}

}  // namespace

std::optional<std::string> PlaceLine(std::string_view line, int row, const BodyArea& area, const RefStyle& style,
                                     std::optional<uint8_t> link_colour, bool see_through, HelpWindow& w) {
  Parsed parsed = ParseLine(line, see_through);
  if (!parsed.error.empty()) return parsed.error;
  int col = area.left;
  for (Run& run : parsed.runs) {
    // Colour groups and references are separate kinds of run, so this replaces no colour written
    // in the line.
    if (run.is_ref && link_colour) run.colour = link_colour;
    // With left 3 and 52 columns the sum may reach 55, which puts the last character in column 54.
    // Runs before the one that is too wide have already been written when this fails.
    if (col + int(run.text.size()) > area.left + area.cols) return "the line is wider than the window";
    if (run.is_ref) {
      w.refs.push_back(HelpRef{uint8_t(row), uint8_t(col), uint8_t(run.text.size()), style.highlight, style.flags,
                               run.letter, run.target});
    }
    for (char ch : run.text) {
      const size_t at = size_t((row - 1) * w.width + col - 1);
      w.cells[at].ch = uint8_t(ch);
      // Without a colour of its own a run keeps the attribute the cell already has.
      if (run.colour) w.cells[at].attr = *run.colour;
      w.flags[at] = run.flags;
      ++col;
    }
  }
  return std::nullopt;
}

}  // namespace lenslog
