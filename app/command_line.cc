/*
 * Turns the program's argument words into a CommandLine. ParseCommandLine takes out the
 * double-dash switches, joins the remaining words into one tail and splits that again by the rules
 * for blanks, commas and quotes. FillSlots then gives named arguments their slots first and deals
 * the others into the free slots from left to right. BlankOutMinutes stands apart and reads a
 * number from a slot's text.
 */
#include "app/command_line.h"

#include <cctype>

namespace lenslog {
namespace {

constexpr int kMaxBlankOutMinutes = 60;

std::size_t SlotIndex(char letter) {
  return kSlotLetters.find(char(std::toupper(static_cast<unsigned char>(letter))));
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// "/" letter "=" value, or "/" letter alone: the slot it names, or npos.
std::size_t NamedSlot(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '/') return std::string::npos;
  if (arg.size() > 2 && arg[2] != '=') return std::string::npos;
  return SlotIndex(arg[1]);
}

}  // namespace

// The letter, in either case, must be one of kSlotLetters: any other yields npos, which is no
// valid index.
const std::string& CommandLine::slot(char letter) const { return slots[SlotIndex(letter)]; }

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  std::size_t i = 0;
  // A comma ends an argument or, standing alone, makes an empty one: "a,,b" and "a ,b" both give
  // "a", "" and "b", while "a," gives just "a".
  while (true) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    if (tail[i] == ',') {  // a comma standing alone
      args.emplace_back();
      ++i;
      continue;
    }
    std::string arg;
    if (tail[i] == '"') {
      std::size_t close = tail.find('"', i + 1);
      if (close == std::string_view::npos) close = tail.size();
      arg = std::string(tail.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      while (i < tail.size() && !IsBlank(tail[i]) && tail[i] != ',') arg += tail[i++];
    }
    for (char& c : arg) {
      if (IsBlank(c)) c = ' ';
    }
    args.push_back(std::move(arg));
    if (i < tail.size() && tail[i] == ',') ++i;  // the comma that ended it
  }
  return args;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& w : words) {
    if (!tail.empty()) tail += ' ';
    // Quotes keep a word with spaces whole when the tail is split again. There is no escape for a
    // quote, so a word containing one goes in unchanged.
    bool quote = w.find(' ') != std::string::npos && w.find('"') == std::string::npos;
    tail += quote ? '"' + w + '"' : w;
  }
  return tail;
}

Result<CommandLine> FillSlots(const std::vector<std::string>& arguments) {
  if (arguments.size() > kMaxArguments) return Status::Error(ErrorCode::kIncorrectNumberOfParameters);
  CommandLine line;
  std::array<bool, 9> assigned{};
  std::vector<const std::string*> positional;
  for (const std::string& arg : arguments) {
    std::size_t slot = NamedSlot(arg);
    if (slot == std::string::npos) {
      positional.push_back(&arg);
      continue;
    }
    // "/" and a letter alone store one space, while a bare "=" after them stores an empty string.
    // A slot named twice keeps the later value.
    line.slots[slot] = arg.size() == 2 ? " " : arg.substr(3, kSlotValueLength);
    assigned[slot] = true;
  }
  std::size_t next = 0;
  for (const std::string* arg : positional) {
    while (next < assigned.size() && assigned[next]) ++next;
    if (next == assigned.size()) break;
    line.slots[next++] = arg->substr(0, kSlotValueLength);
  }
  return line;
}

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& words) {
  std::vector<std::string> dos_words;
  bool help = false, version = false, ascii = false;
  for (const std::string& w : words) {
    if (w == "--help") {
      help = true;
    } else if (w == "--version") {
      version = true;
    } else if (w == "--ascii") {
      ascii = true;
    } else {
      dos_words.push_back(w);
    }
  }
  Result<CommandLine> line = FillSlots(SplitCommandTail(JoinWords(dos_words)));
  if (!line.ok()) return line;
  line->help = help;
  line->version = version;
  line->ascii = ascii;
  return line;
}

int BlankOutMinutes(std::string_view v_slot) {
  int minutes = 0;
  for (char c : v_slot) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Holding the value at 61 stops a long run of digits from overflowing: "999" goes 9, 61, 61
    // and returns 60.
    minutes = std::min(kMaxBlankOutMinutes + 1, minutes * 10 + (c - '0'));
  }
  return std::min(minutes, kMaxBlankOutMinutes);
}


}  // namespace lenslog
