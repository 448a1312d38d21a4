// The command line: up to 18 arguments filling the nine option slots X, V,
// B, E, L, S, M, C and F, by "/" letter "=" value or by position.
//
// On Linux the shell has already split the words; they are joined back into
// a command tail (a word holding a blank is put between double quotes) and
// split again by the rules below, so "a,b" is two arguments as it always
// was. "--help", "--version" and "--ascii" are taken out first and fill no
// slot.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace lenslog {

inline constexpr std::string_view kSlotLetters = "XVBELSMCF";
inline constexpr std::size_t kMaxArguments = 18;
inline constexpr std::size_t kSlotValueLength = 78;
inline constexpr std::string_view kTooManyArgumentsMessage =
    "\r\nToo many arguments on the command line!\r\n";

struct CommandLine {
  std::array<std::string, 9> slots;  // in the order of kSlotLetters
  bool help = false;
  bool version = false;
  bool ascii = false;

  // REQUIRES: letter is one of kSlotLetters (either case).
  const std::string& slot(char letter) const;
};

// Splits a command tail: characters below 32 count as blanks; blanks
// separate arguments; a comma ends an argument and a comma standing alone is
// an empty argument; an argument that begins with a double quote runs to the
// next one, blanks included, without the quotes.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// The command tail that stands for the words after the program name.
std::string JoinWords(const std::vector<std::string>& words);

// Fills the slots: "/" letter "=" text assigns the text (cut to 78
// characters), "/" letter alone sets one blank; the remaining arguments fill
// the slots not assigned, in slot order; arguments beyond the free slots are
// dropped. Error 22 "INCORRECT NUMBER OF PARAMETERS" when there are more
// than 18 arguments.
Result<CommandLine> FillSlots(const std::vector<std::string>& arguments);

// The whole path from the words after the program name: the Linux options
// taken out, the rest joined, split and put into the slots.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& words);

// The display blank-out time the V slot asks for, in minutes: its leading
// digits, at most 60; 0 (no blank-out) when it has none.
int BlankOutMinutes(std::string_view v_slot);

}  // namespace lenslog
