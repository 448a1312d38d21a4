#include "tools/lenslog_db/command_line.h"

#include <charconv>

#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

struct Named {
  std::string_view name;
  Command command;
  int operands;  // numbers that follow: record number or count
};

constexpr Named kCommands[] = {
    {"help", Command::kHelp, 0},     {"info", Command::kInfo, 0},     {"list", Command::kList, 0},
    {"get", Command::kGet, 1},       {"add", Command::kAdd, 0},       {"put", Command::kPut, 1},
    {"delete", Command::kDelete, 1}, {"build", Command::kBuild, 0},   {"pack", Command::kPack, 0},
    {"check", Command::kCheck, 0},   {"export", Command::kExport, 0}, {"import", Command::kImport, 0},
    {"sample", Command::kSample, 1},
};

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

class Parser {
 public:
  Parser(std::span<const std::string_view> args, CommandLine& out) : args_(args), out_(out) {}

  std::string Parse() {
    out_ = CommandLine{};
    out_.seed = kDefaultSampleSeed;
    std::vector<std::string_view> words;
    for (size_t i = 0; i < args_.size(); ++i) {
      std::string_view arg = args_[i];
      if (arg == "-h" || arg == "--help") {
        out_.command = Command::kHelp;
        return "";
      }
      if (arg == "-C" || arg == "--by" || arg == "--seed" || (arg == "--csv" && TakesFile(words))) {
        if (i + 1 == args_.size()) return std::string(arg) + " needs a value";
        if (std::string problem = Option(arg, args_[++i]); !problem.empty()) return problem;
      } else if (arg == "--csv") {
        out_.csv = true;
      } else if (arg.size() > 1 && arg[0] == '-' && arg.find('=') == std::string_view::npos) {
        return "unknown option " + std::string(arg);
      } else {
        words.push_back(arg);
      }
    }
    return Words(words);
  }

 private:
  // "import --csv FILE": --csv names the file to read.
  static bool TakesFile(const std::vector<std::string_view>& words) {
    return !words.empty() && words.front() == "import";
  }

  std::string Option(std::string_view option, std::string_view value) {
    if (option == "-C") {
      out_.directory = std::string(value);
    } else if (option == "--csv") {
      out_.import_file = std::string(value);
    } else if (option == "--seed") {
      if (!ParseNumber(value, out_.seed)) return "--seed needs a whole number, not " + std::string(value);
      seed_given_ = true;
    } else if (value == "dept" || value == "make" || value == "vendor") {
      out_.order = value == "dept" ? ListOrder::kDept : value == "make" ? ListOrder::kMake : ListOrder::kVendor;
      order_given_ = true;
    } else {
      return "--by takes dept, make or vendor, not " + std::string(value);
    }
    return "";
  }

  std::string Words(const std::vector<std::string_view>& words) {
    if (words.empty()) return "no command given (lenslog-db --help lists them)";
    const Named* named = nullptr;
    for (const Named& n : kCommands) {
      if (n.name == words[0]) named = &n;
    }
    if (named == nullptr) return "unknown command " + std::string(words[0]);
    out_.command = named->command;
    const std::string name(named->name);
    size_t next = 1;
    if (named->operands == 1) {
      if (words.size() < 2) return name + " needs a number";
      uint32_t& target = named->command == Command::kSample ? out_.count : out_.record;
      if (!ParseNumber(words[1], target) || target == 0) {
        return name + " needs a number from 1, not " + std::string(words[1]);
      }
      next = 2;
    }
    for (; next < words.size(); ++next) {
      std::string_view word = words[next];
      size_t eq = word.find('=');
      if (named->command != Command::kAdd && named->command != Command::kPut) {
        return name + " takes no argument " + std::string(word);
      }
      if (eq == std::string_view::npos || eq == 0) return "expected FIELD=VALUE, not " + std::string(word);
      out_.assignments.push_back({std::string(word.substr(0, eq)), std::string(word.substr(eq + 1))});
    }
    return CheckOptionsFit(name);
  }

  std::string CheckOptionsFit(const std::string& name) {
    if ((out_.command == Command::kAdd || out_.command == Command::kPut) && out_.assignments.empty()) {
      return name + " needs at least one FIELD=VALUE";
    }
    if (out_.command == Command::kImport && out_.import_file.empty()) return "import needs --csv FILE";
    if (order_given_ && out_.command != Command::kList) return "--by belongs to list";
    if (seed_given_ && out_.command != Command::kSample) return "--seed belongs to sample";
    return "";
  }

  std::span<const std::string_view> args_;
  CommandLine& out_;
  bool order_given_ = false;
  bool seed_given_ = false;
};

}  // namespace

std::string ParseCommandLine(std::span<const std::string_view> args, CommandLine& out) {
  return Parser(args, out).Parse();
}

std::string_view HelpText() {
  return R"(Usage: lenslog-db [-C DIR] [--csv] COMMAND [ARGUMENTS]

The command-line companion of Lenslog: reads and changes the equipment files
(LENSLG.DAT with its key files LENSLG.K01-K03 and memo file LENSLG.MEM) in
DIR (default: the current directory) through the same record engine.
While Lenslog has the files open they are locked, and lenslog-db refuses.

Commands:
  info                     the files, the record count, deleted records,
                           the time of the last change, key and memo sizes
  list [--by dept|make|vendor]
                           the records in file order or in a key's order
                           (records whose key fields are blank are not in
                           that key, so not in that list)
  get N                    every field of record N
  add FIELD=VALUE...       adds a record; fields not named stay blank
  put N FIELD=VALUE...     changes the named fields of record N
  delete N                 deletes record N
  build                    rebuilds the key files
  pack                     removes deleted records (numbering the others
                           from 1 again) and unused memo blocks, then
                           rebuilds the key files
  check                    checks the data, key and memo files and prints
                           each problem with its file
  export                   prints every record with every field
  import --csv FILE        adds the records of a CSV file
  sample N [--seed S]      fills a directory without equipment files with N
                           made-up records (the same ones for the same seed)
  help, --help             this text

Fields: DEPT (10 characters), MAKE (15), MODEL (15), SN (30), DISC (25),
PURCHASED (a date M/D/YY, 1900-1999), COST (a number, at most two places,
-999999999.99 to 999999999.99), VENDER (30), CONTACT (30), ADDRESS1 (30),
ADDRESS2 (30), CITY (30), STATE (2), ZIP (15), PHONE (20), ACCNUMBE (30),
PAYMENT (15), NOTES (255). Names may be given in any letter case. An empty
VALUE clears the field. Text is UTF-8 outside and code page 437 in the files:
characters without a code page 437 form are refused, never replaced.

Output is aligned text; with --csv, list, get and export write CSV (RFC 4180,
UTF-8, a header row of field names, the record number first as RECORD).
import reads the same form: columns are matched by the header row's names, a
RECORD column is ignored, and missing columns stay blank. Every row is checked
before anything is written: one bad row and nothing is imported.

Exit status: 0 done; 1 check found problems; 2 bad input (unknown command,
field or option, a value that does not fit its field, no such record), and
nothing was written; 3 the files could not be used (missing, locked by
Lenslog, or not opened); 255 the record engine halted on a damaged file, as
Lenslog would (its report is on standard error and in VESTRAL.DMP): run check.
)";
}

}  // namespace lenslog
