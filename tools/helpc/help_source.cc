// Invariants: every window that leaves here fits the display, its cells and
// flags hold height * width entries, its references lie inside it and name
// windows of the same source (or RETURN).
#include "tools/helpc/help_source.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>

#include "base/cp437.h"
#include "tools/helpc/help_markup.h"

namespace lenslog {
namespace {

// The first problem found, with its source line counted from 1; CompileHelpSource joins the two
// into the error text.
struct Failure {
  int line;
  std::string what;
};

enum class Frame { kDouble, kSingle, kNone };

// One @window section as read, before anything is drawn. A height of 0 means that no size has been
// given yet, which ParseSections checks at @text.
struct Section {
  int line = 0;
  std::string name;
  int height = 0;
  int width = 0;
  bool fixed = false;
  int top = 0;
  int left = 0;
  uint8_t colour = 0x1F;
  Frame frame = Frame::kDouble;
  std::string title;
  std::optional<uint8_t> link_colour;
  RefStyle style;
  std::string follow;
  std::vector<std::pair<int, std::string>> body;  // line number, text
};

std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// The numbers of a value such as "12 x 56" or "3, 12".
std::vector<int> Numbers(std::string_view value) {
  std::vector<int> out;
  for (size_t i = 0; i < value.size();) {
    if (value[i] < '0' || value[i] > '9') {
      // Blanks, tabs, commas and x all separate, so "12x56" and "12, 56" both give 12 and 56. Any
      // other character, a minus sign included, empties the list, and the callers' count check
      // then rejects the value.
      if (std::string_view(" \t,x").find(value[i]) == std::string_view::npos) return {};
      ++i;
      continue;
    }
    int n = 0;
    auto [end, ec] = std::from_chars(value.data() + i, value.data() + value.size(), n);
    // A number too large for an int ends here.
    if (ec != std::errc()) return {};
    out.push_back(n);
    i = size_t(end - value.data());
  }
  return out;
}

std::optional<RefStyle> Highlight(std::string_view value) {
  // Two hexadecimal digits are tried first; only when that fails is the value read as words.
  if (auto colour = ParseColour(value)) return RefStyle{*colour, kRefUseHighlight};
  // Clears the flags explicitly, because a default RefStyle already has kFlagExchange.
  RefStyle style{0, 0};
  std::istringstream words{std::string(value)};
  for (std::string w; words >> w;) {
    if (w == "reverse") style.flags |= kFlagExchange;
    else if (w == "intense") style.flags |= kFlagIntense;
    else if (w == "blink") style.flags |= kFlagBlink;
    else return std::nullopt;
  }
  // Reached by a value with no words in it, which would leave the references without a highlight.
  if (style.flags == 0) return std::nullopt;
  return style;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kTopicSize && name.find(' ') == std::string_view::npos;
}

std::optional<std::string> SetAttribute(Section& w, const std::string& key, const std::string& value) {
  if (key == "size") {
    auto n = Numbers(value);
    // These limits also let Render narrow the height and width to uint8_t without loss.
    if (n.size() != 2 || n[0] < 1 || n[0] > kRows || n[1] < 1 || n[1] > kCols)
      return "size must be ROWS x COLUMNS within 25 x 80";
    w.height = n[0];
    w.width = n[1];
  } else if (key == "at") {
    auto n = Numbers(value);
    if (n.size() != 2 || n[0] < 1 || n[0] > kRows || n[1] < 1 || n[1] > kCols)
      return "at must be ROW, COLUMN on the display";
    w.fixed = true;
    w.top = n[0];
    w.left = n[1];
  } else if (key == "colour") {
    auto c = ParseColour(value);
    if (!c) return "colour must be two hexadecimal digits";
    w.colour = *c;
  } else if (key == "link-colour") {
    w.link_colour = ParseColour(value);
    if (!w.link_colour) return "link-colour must be two hexadecimal digits";
  } else if (key == "frame") {
    if (value == "double") w.frame = Frame::kDouble;
    else if (value == "single") w.frame = Frame::kSingle;
    else if (value == "none") w.frame = Frame::kNone;
    else return "frame must be double, single or none";
  } else if (key == "title") {
    w.title = value;
  } else if (key == "highlight") {
    auto style = Highlight(value);
    if (!style) return "highlight must be a colour or words of: reverse intense blink";
    w.style = *style;
  } else if (key == "follow") {
    if (!ValidName(value)) return "follow needs a window name of up to 8 characters";
    w.follow = value;
  } else {
    return "unknown attribute '" + key + "'";
  }
  return std::nullopt;
}

// Splits the source into window sections; the layout goes to `signature`.
std::optional<Failure> ParseSections(std::string_view text, uint16_t& signature, std::vector<Section>& out) {
  // @window leads from kTop to kAttributes, @text from there to kBody, and @end back to kTop. A
  // directive met in another state falls through to the "unexpected" error.
  enum { kTop, kAttributes, kBody } state = kTop;
  int n = 0;
  std::istringstream lines{std::string(text)};
  for (std::string raw; std::getline(lines, raw);) {
    ++n;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = Trim(raw);
    // Body lines are handled before the test for comments and empty lines, so in a body # is
    // ordinary text and an empty line takes up a row.
    if (state == kBody) {
      if (line == "@end") state = kTop;
      else out.back().body.emplace_back(n, raw.substr(0, raw.find_last_not_of(" \t") + 1));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("@layout", 0) == 0 && state == kTop) {
      const std::string v = Trim(line.substr(7));
      // The layout holds for the whole source, so it has to be settled before any window.
      if (!out.empty()) return Failure{n, "@layout must come before the first window"};
      if (v == "byte") signature = kHelpByteCoded;
      else if (v == "pair") signature = kHelpPairCoded;
      else return Failure{n, "@layout must be byte or pair"};
    } else if (line.rfind("@window", 0) == 0 && state == kTop) {
      const std::string name = Trim(line.substr(7));
      if (!ValidName(name)) return Failure{n, "@window needs a name of up to 8 characters"};
      out.emplace_back();
      out.back().line = n;
      out.back().name = name;
      state = kAttributes;
    } else if (line == "@text" && state == kAttributes) {
      if (out.back().height == 0) return Failure{n, "window " + out.back().name + " has no size"};
      state = kBody;
    } else if (state == kAttributes && line[0] != '@') {
      // Splits at the first colon, so a value may contain more of them: "title: Keys: more" sets
      // the title "Keys: more".
      const auto colon = line.find(':');
      if (colon == std::string::npos) return Failure{n, "expected 'attribute: value'"};
      if (auto err = SetAttribute(out.back(), Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))))
        return Failure{n, *err};
    } else {
      return Failure{n, "unexpected '" + line + "'"};
    }
  }
  // Any state but kTop means that a window was opened, so out.back() exists here.
  if (state != kTop) return Failure{n, "window " + out.back().name + " is not closed by @end"};
  if (out.empty()) return Failure{n, "no window"};
  return std::nullopt;
}

// Changes only the characters of the border and leaves the attributes alone. Without a frame it
// returns before the title is looked at, so a title then has no effect.
std::optional<std::string> DrawFrame(const Section& section, HelpWindow& w) {
  if (section.frame == Frame::kNone) return std::nullopt;
  if (section.height < 2 || section.width < 2) return "a framed window needs at least 2 x 2 cells";
  const bool dbl = section.frame == Frame::kDouble;
  const uint8_t h = dbl ? 0xCD : 0xC4, v = dbl ? 0xBA : 0xB3;
  const uint8_t corners[4] = {uint8_t(dbl ? 0xC9 : 0xDA), uint8_t(dbl ? 0xBB : 0xBF), uint8_t(dbl ? 0xC8 : 0xC0),
                              uint8_t(dbl ? 0xBC : 0xD9)};
  // Rows and columns count from 1: row 2, column 3 in a width of 10 is cell 12.
  auto at = [&](int row, int col) -> uint8_t& { return w.cells[size_t((row - 1) * section.width + col - 1)].ch; };
  for (int c = 2; c < section.width; ++c) at(1, c) = at(section.height, c) = h;
  for (int r = 2; r < section.height; ++r) at(r, 1) = at(r, section.width) = v;
  at(1, 1) = corners[0];
  at(1, section.width) = corners[1];
  at(section.height, 1) = corners[2];
  at(section.height, section.width) = corners[3];
  if (section.title.empty()) return std::nullopt;
  const std::string title = " " + Utf8ToCp437(section.title) + " ";
  const int inner = section.width - 2;
  // Measured after the conversion and with a blank on each side, so the title needs two cells more
  // than its text. The corners are never overwritten.
  if (int(title.size()) > inner) return "the title is wider than the window";
  // In a width of 20, inner is 18 and a title of 6 starts at 2 + 13 / 2 = 8. When the spare cells
  // are odd in number, the extra one falls on the left: a title of 5 starts at 9, with 7 cells
  // before it and 6 after.
  const int start = 2 + (inner - int(title.size()) + 1) / 2;
  for (size_t i = 0; i < title.size(); ++i) at(1, start + int(i)) = uint8_t(title[i]);
  return std::nullopt;
}

std::optional<Failure> Render(const Section& section, uint16_t signature, NamedHelpWindow& out) {
  HelpWindow& w = out.window;
  out.name = TopicName(section.name);
  w.height = uint8_t(section.height);
  w.width = uint8_t(section.width);
  w.fixed = section.fixed;
  w.top = uint8_t(section.top);
  w.left = uint8_t(section.left);
  // Cells and flags get their full size before DrawFrame and PlaceLine, which write into them by
  // index. Every cell starts as a blank in the window's colour, the one that text without a colour
  // keeps.
  w.cells.assign(size_t(section.height * section.width), Cell{' ', section.colour});
  w.flags.assign(w.cells.size(), 0);
  if (auto err = DrawFrame(section, w)) return Failure{section.line, *err};
  const bool framed = section.frame != Frame::kNone;
  // A frame costs one row at the top and bottom and two columns on each side, the border and a
  // blank next to it: a window of 12 x 56 leaves 10 rows of 52 from row 2, column 3.
  const BodyArea area{framed ? 2 : 1, framed ? 3 : 1, section.height - (framed ? 2 : 0),
                      section.width - (framed ? 4 : 0)};
  for (size_t i = 0; i < section.body.size(); ++i) {
    const auto& [line, text] = section.body[i];
    // Counts empty lines as well, those just before @end included.
    if (int(i) >= area.rows) return Failure{line, "more lines than the window holds"};
    auto err = PlaceLine(text, area.top + int(i), area, section.style, section.link_colour, signature == kHelpByteCoded, w);
    if (err) return Failure{line, *err};
  }
  if (!section.follow.empty()) {
    // Tested after the body is placed, as only then are its references known. A window with follow
    // therefore ends up with exactly one reference, the target.
    if (!w.refs.empty()) return Failure{section.line, "follow and {...|...} references cannot be mixed"};
    w.short_ref = true;
    HelpRef ref;
    ref.target = TopicName(section.follow);
    w.refs.push_back(std::move(ref));
  }
  if (w.refs.size() > 254) return Failure{section.line, "more than 254 references"};
  return std::nullopt;
}

// Relies on windows[i] having been made from sections[i], with none left out. The names are all
// gathered before a reference is looked up, so a window may refer to one further down.
std::optional<Failure> CheckNames(const std::vector<Section>& sections, const HelpSource& source) {
  std::set<std::string> names;
  for (size_t i = 0; i < sections.size(); ++i) {
    // Compares the names as TopicName gave them, the form the targets have too, while the messages
    // show the name as written in the source.
    if (!names.insert(source.windows[i].name).second)
      return Failure{sections[i].line, "a second window named " + sections[i].name};
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    for (const HelpRef& ref : source.windows[i].window.refs) {
      // RETURN is accepted as a target without a window of that name.
      if (!names.count(ref.target) && ref.target != TopicName("RETURN"))
        return Failure{sections[i].line, "window " + sections[i].name + " refers to a missing window " + Trim(ref.target)};
    }
  }
  return std::nullopt;
}

}  // namespace

HelpCompileResult CompileHelpSource(std::string_view text) {
  HelpCompileResult result;
  std::vector<Section> sections;
  std::optional<Failure> failure = ParseSections(text, result.source.signature, sections);
  // Stops at the first failure. CheckNames runs only when all sections are rendered, since it
  // indexes both lists together.
  for (size_t i = 0; !failure && i < sections.size(); ++i) {
    result.source.windows.emplace_back();
    failure = Render(sections[i], result.source.signature, result.source.windows.back());
  }
  if (!failure) failure = CheckNames(sections, result.source);
  if (failure) {
    result.error = std::to_string(failure->line) + ": " + failure->what;
    // Render may have left a half-drawn window behind, so a failed compile hands back no windows
    // at all.
    result.source.windows.clear();
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace lenslog
