/*
 * Turns the arguments of lenslog-db into a CommandLine or into a message saying what is wrong, and
 * holds the version and help texts. A first pass stores the options and collects the other words;
 * the first word then picks the command and the rest are read as its operands. The options are
 * checked against the command last, because they may stand before it. An empty string means
 * success at every step, and the first problem found ends the parse.
 */
#include "tools/lenslog_db/command_line.h"

#include <charconv>

#include "tools/sample/sample_equipment.h"

namespace lenslog {
namespace {

// The parser tests operands for exactly 1, so a command with two numbers would need more than a
// new row here.
struct Named {
  std::string_view name;
  Command command;
  int operands;  // numbers that follow: record number or count
};

// Names are matched exactly, in lower case. --version has no row because the option scan handles
// it; find has 0 operands because its text is not a number and is taken separately, as is the word
// after report.
constexpr Named kCommands[] = {
    {"help", Command::kHelp, 0},     {"info", Command::kInfo, 0},     {"list", Command::kList, 0},
    {"find", Command::kFind, 0},
    {"get", Command::kGet, 1},       {"add", Command::kAdd, 0},       {"put", Command::kPut, 1},
    {"delete", Command::kDelete, 1}, {"build", Command::kBuild, 0},   {"pack", Command::kPack, 0},
    {"check", Command::kCheck, 0},   {"export", Command::kExport, 0}, {"import", Command::kImport, 0},
    {"sample", Command::kSample, 1}, {"report", Command::kReport, 0},
};

// from_chars stops at the first character that does not fit, so the end is checked too: "12x"
// stops at x and fails. Empty text, a leading blank or plus sign, and a number too large for T
// fail as well. After a failure out may already hold the leading digits.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

class Parser {
 public:
  Parser(std::span<const std::string_view> args, CommandLine& out) : args_(args), out_(out) {}

  std::string Parse() {
    // Clears what an earlier parse left in out. When a problem is returned out is only partly
    // filled, so callers must look at the result first.
    out_ = CommandLine{};
    out_.seed = kDefaultSampleSeed;
    std::vector<std::string_view> words;
    for (size_t i = 0; i < args_.size(); ++i) {
      std::string_view arg = args_[i];
      // Ends the parse at once, so nothing after it is checked: "--help --bogus" gives the help,
      // while "--bogus --help" reports the unknown option.
      if (arg == "-h" || arg == "--help" || arg == "--version") {
        out_.command = arg == "--version" ? Command::kVersion : Command::kHelp;
        return "";
      }
      if (arg == "--") {
        // What follows is words, even when it starts with "-".
        words.insert(words.end(), args_.begin() + std::ptrdiff_t(i) + 1, args_.end());
        break;
      }
      // --csv has two meanings. Once import has been seen as the first word it takes a file name;
      // otherwise it is the plain output switch below. So import has to stand before its --csv.
      if (arg == "-C" || arg == "--by" || arg == "--seed" || arg == "--delimiter" || arg == "--field" ||
          arg == "--where" || arg == "--sort" || arg == "-o" ||
          arg == "--printer" || (arg == "--csv" && TakesFile(words))) {
        // The next argument is the value whatever it looks like: "--sort --desc" sorts by a field
        // called --desc. The ++i keeps the loop from reading it again as an option.
        if (i + 1 == args_.size()) return std::string(arg) + " needs a value";
        if (std::string problem = Option(arg, args_[++i]); !problem.empty()) return problem;
      } else if (arg == "--csv") {
        out_.csv = true;
      } else if (arg == "--json") {
        out_.json = true;
      } else if (arg == "--desc") {
        out_.descending = true;
      } else if (arg == "--utf8") {
        out_.utf8 = true;
      } else if (arg.size() > 1 && arg[0] == '-' && arg.find('=') == std::string_view::npos) {
        return "unknown option " + std::string(arg);
      } else {
        // A lone "-" and anything holding "=" also arrive here as words, even with a leading dash.
        // So "list --by=dept" is answered with "list takes no argument --by=dept", and not as an
        // unknown option.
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

  // Stores one option's value. --field and --where add up when repeated; for the others the last
  // one counts. Whether the option suits the command is left to CheckOptionsFit, since the command
  // may not be known yet.
  std::string Option(std::string_view option, std::string_view value) {
    if (option == "-C") {
      out_.directory = std::string(value);
    } else if (option == "--csv") {
      out_.import_file = std::string(value);
    } else if (option == "--seed") {
      if (!ParseNumber(value, out_.seed)) return "--seed needs a whole number, not " + std::string(value);
      // The seed always holds a value, the default or the given one, so only this flag can tell
      // that --seed was used.
      seed_given_ = true;
    } else if (option == "--delimiter") {
      return Delimiter(value);
    } else if (option == "--field") {
      out_.find_fields.emplace_back(value);
    } else if (option == "--where") {
      // Splits at the first "=", so the value may hold more of them: "NOTES=a=b" is NOTES and
      // "a=b". "NOTES=" gives an empty value, and "=x" is refused because no field is named.
      const size_t eq = value.find('=');
      if (eq == std::string_view::npos || eq == 0) return "--where needs FIELD=VALUE, not " + std::string(value);
      out_.where.push_back({std::string(value.substr(0, eq)), std::string(value.substr(eq + 1))});
    } else if (option == "--sort") {
      out_.sort_field = std::string(value);
    } else if (option == "-o") {
      out_.report_file = std::string(value);
    } else if (option == "--printer") {
      // Compared as text, so "01" is refused too. 0 is left to mean that no printer was chosen,
      // which CheckOptionsFit relies on.
      if (value != "1" && value != "2") return "--printer takes 1 or 2, not " + std::string(value);
      out_.printer = value[0] - '0';
    } else if (value == "dept" || value == "make" || value == "vendor") {
      // --by is the one option not tested by name. An option added to the list in Parse without a
      // branch of its own above would end up here and be answered as a bad --by.
      out_.order = value == "dept" ? ListOrder::kDept : value == "make" ? ListOrder::kMake : ListOrder::kVendor;
      order_given_ = true;
    } else {
      return "--by takes dept, make or vendor, not " + std::string(value);
    }
    return "";
  }

  // One character; "tab" or "\t" for a tab.
  std::string Delimiter(std::string_view value) {
    // The second form is the two characters backslash and t, as a shell passes them on. Either is
    // replaced by a real tab before the length test, which counts bytes: a character that takes
    // two bytes in UTF-8 is refused, and so is an empty value.
    if (value == "tab" || value == "\\t") value = "\t";
    if (value.size() != 1 || value == "\"" || value == "\r" || value == "\n") {
      return "--delimiter takes one character other than a double quote or a line end, not " + std::string(value);
    }
    out_.delimiter = value[0];
    return "";
  }

  // Finds the command and reads its operands. Each way to success ends in CheckOptionsFit; a new
  // early return has to call it too, or misplaced options would pass unnoticed.
  std::string Words(const std::vector<std::string_view>& words) {
    if (words.empty()) return "no command given (lenslog-db --help lists them)";
    const Named* named = nullptr;
    for (const Named& n : kCommands) {
      if (n.name == words[0]) named = &n;
    }
    if (named == nullptr) return "unknown command " + std::string(words[0]);
    out_.command = named->command;
    const std::string name(named->name);
    // Index of the first word not yet used; the loop at the end treats everything from there on as
    // assignments.
    size_t next = 1;
    if (named->operands == 1) {
      if (words.size() < 2) return name + " needs a number";
      // sample's number is how many records to make; for the other commands with an operand it is
      // a record number. Both are 32 bits wide, so 4294967296 is refused as out of range, and 0 is
      // refused by its own test because it parses well.
      uint32_t& target = named->command == Command::kSample ? out_.count : out_.record;
      if (!ParseNumber(words[1], target) || target == 0) {
        return name + " needs a number from 1, not " + std::string(words[1]);
      }
      next = 2;
    }
    if (named->command == Command::kFind) {
      // Two or more words usually mean missing quotes, as in: find sticky shutter. Hence the
      // separate message.
      if (words.size() != 2) return words.size() < 2 ? "find needs the text to look for" : "find takes one text; quote it";
      out_.find_text = std::string(words[1]);
      // Also catches an empty text, where the search finds nothing either. Only the blank counts
      // here, so a single tab is accepted.
      if (out_.find_text.find_first_not_of(' ') == std::string::npos) return "find needs a text that is not blank";
      next = 2;
    }
    // Has to come before the loop, which would refuse the listing's name as an argument report
    // does not take.
    if (named->command == Command::kReport) return ReportWords(words);
    for (; next < words.size(); ++next) {
      std::string_view word = words[next];
      size_t eq = word.find('=');
      // Tested for each word left over, so commands without further words never get here. Only add
      // and put go on to read FIELD=VALUE.
      if (named->command != Command::kAdd && named->command != Command::kPut) {
        return name + " takes no argument " + std::string(word);
      }
      if (eq == std::string_view::npos || eq == 0) return "expected FIELD=VALUE, not " + std::string(word);
      // Pairs are kept in the order given, and a field named twice is stored twice.
      out_.assignments.push_back({std::string(word.substr(0, eq)), std::string(word.substr(eq + 1))});
    }
    return CheckOptionsFit(name);
  }

  // report dept|make|vendor: one word naming the listing.
  std::string ReportWords(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return "report needs dept, make or vendor";
    // The loop in Words does not run for report, so surplus words are refused here.
    if (words.size() > 2) return "report takes no argument " + std::string(words[2]);
    const std::string_view kind = words[1];
    if (kind == "dept") {
      out_.report = ReportKind::kDept;
    } else if (kind == "make") {
      out_.report = ReportKind::kMake;
    } else if (kind == "vendor") {
      out_.report = ReportKind::kVendor;
    } else {
      return "report takes dept, make or vendor, not " + std::string(kind);
    }
    return CheckOptionsFit("report");
  }

  // Runs after all words and options are stored, so "--by dept list" and "list --by dept" are
  // judged alike. The order of the tests decides which message appears when several things are
  // wrong.
  std::string CheckOptionsFit(const std::string& name) {
    if ((out_.command == Command::kAdd || out_.command == Command::kPut) && out_.assignments.empty()) {
      return name + " needs at least one FIELD=VALUE";
    }
    if (out_.command == Command::kImport && out_.import_file.empty()) return "import needs --csv FILE";
    const bool selects = out_.command == Command::kList || out_.command == Command::kFind;
    if (order_given_ && !selects) return "--by belongs to list and find";
    if (!out_.where.empty() && !selects) return "--where belongs to list and find";
    if (!out_.sort_field.empty() && !selects) return "--sort belongs to list and find";
    if (!out_.find_fields.empty() && out_.command != Command::kFind) return "--field belongs to find";
    // Needs no test of the command: a --sort outside list and find has been refused just above, so
    // a --desc that passes here belongs to one of these two.
    if (out_.descending && out_.sort_field.empty()) return "--desc belongs to --sort";
    if (order_given_ && !out_.sort_field.empty()) return "--by and --sort exclude each other";
    if (seed_given_ && out_.command != Command::kSample) return "--seed belongs to sample";
    // 0 means that no delimiter was given.
    if (out_.delimiter != 0 && out_.command != Command::kImport) return "--delimiter belongs to import";
    const bool report = out_.command == Command::kReport;
    // The name in the message is picked in the same order as the tests: "list -o x --utf8"
    // complains about -o.
    if (!report && (!out_.report_file.empty() || out_.printer != 0 || out_.utf8)) {
      return std::string(!out_.report_file.empty() ? "-o" : out_.printer != 0 ? "--printer" : "--utf8") +
             " belongs to report";
    }
    // Only report can get here with -o, --printer or --utf8 set, so these two tests need not ask
    // for the command.
    if (!out_.report_file.empty() && out_.printer != 0) return "-o and --printer exclude each other";
    if (out_.utf8 && out_.printer != 0) return "--utf8 belongs to a report on standard output or in a file";
    if (report && (out_.csv || out_.json)) return std::string(out_.csv ? "--csv" : "--json") + " does not go with report";
    // The commands that can write records as JSON Lines; "info --json", for example, is refused
    // below.
    const bool writes_records = selects || out_.command == Command::kGet || out_.command == Command::kExport;
    if (out_.csv && out_.json) return "--csv and --json exclude each other";
    if (out_.json && !writes_records) return "--json belongs to list, find, get and export";
    return "";
  }

  // Both members refer to the caller's objects, so a parser must not outlive the call it was made
  // for.
  std::span<const std::string_view> args_;
  CommandLine& out_;
  // Set when --by or --seed is seen, because the stored order and seed do not show whether they
  // were given. Parse does not clear them, so each parser serves one parse.
  bool order_given_ = false;
  bool seed_given_ = false;
};

}  // namespace

// Makes a new parser for each call, so no flags carry over. The message comes back without a
// program name or a line end.
std::string ParseCommandLine(std::span<const std::string_view> args, CommandLine& out) {
  return Parser(args, out).Parse();
}

// LENSLOG_VERSION has to be a string literal: the three pieces are joined when compiling, and the
// view stays valid for the whole run.
std::string_view VersionText() { return "lenslog-db (Lenslog) " LENSLOG_VERSION "\n"; }

// Quotes and backslashes in the raw literal stand for themselves, but a closing parenthesis
// directly followed by a double quote would end it. The commands and options are listed here by
// hand, so a change to kCommands or to the option scan needs one here as well.
std::string_view HelpText() {
  return R"(Usage: lenslog-db [-C DIR] [--csv|--json] COMMAND [ARGUMENTS]

The command-line companion of Lenslog: reads and changes the equipment files
(LENSLG.DAT with its key files LENSLG.K01-K03 and memo file LENSLG.MEM) in
DIR (default: the current directory) through the same record engine.
Commands that read share the files with each other; commands that change
them need them alone, and while Lenslog has them open they are refused with
the name of the program that holds them.

Commands:
  info                     the files, the record count, deleted records,
                           the time of the last change, key and memo sizes
  list [--by dept|make|vendor] [--where FIELD=VALUE]... [--sort FIELD [--desc]]
                           the records in file order or in a key's order
                           (records whose key fields are blank are not in
                           that key, so not in that list); with --where only
                           those whose FIELD is VALUE, letter case aside
                           (VALUE read as the field reads it: COST=1200.5
                           is 1200.50); with --sort every record by FIELD,
                           costs as numbers, dates as dates, text letter
                           case aside, equal values by record number,
                           --desc the other way round (DEPT, MAKE and
                           VENDER order as their keys do: by department
                           then make, make then model)
  find TEXT [--field NAME]... [--by ...] [--where ...] [--sort ...]
                           the records holding TEXT, letter case aside, in
                           the fields named or in any (the cost as Lenslog's
                           lists print it, $1,200.50, or as 1200.50), written
                           as list writes them; -- before a TEXT that
                           starts with -
  get N                    every field of record N
  add FIELD=VALUE...       adds a record; fields not named stay blank
  put N FIELD=VALUE...     changes the named fields of record N
  delete N                 deletes record N
  build                    rebuilds the key files
  pack                     removes deleted records (numbering the others
                           from 1 again) and unused memo blocks, then
                           rebuilds the key files
  check                    checks the data, key and memo files and prints
                           each problem with its file; changes nothing
  export                   prints every record with every field
  import --csv FILE [--delimiter C]
                           adds the records of a CSV file (- for standard
                           input), all of them or, after a bad row or a
                           failed write, none
  sample N [--seed S]      fills a directory without equipment files with N
                           made-up records (the same ones for the same seed)
  report dept|make|vendor [-o FILE | --printer 1|2] [--utf8]
                           prints one of Lenslog's three reports, byte for
                           byte its text file (DEPT.TXT, make.txt,
                           vendor.txt: code page 437, CR LF, a form feed a
                           page) with the owner's name and company and
                           today's date, to standard output, to FILE, or to
                           Lenslog's printer 1 or 2 (LENSLOG_LPT1, _LPT2);
                           --utf8 writes UTF-8 with LF line ends instead,
                           for a terminal or a pager
  help, --help             this text
  --version                the version of lenslog-db

sample and import make DIR when it does not exist; every other command needs
it. A command finding the files left by an interrupted change, or a key file
missing, repairs them as Lenslog's start does ("rebuilding key files for
...") when it may write there; check only reports it.

Fields: DEPT (10 characters), MAKE (15), MODEL (15), SN (30), DISC (25),
PURCHASED (a date M/D/YY, 1900-1999), COST (a number, at most two places,
-999999999.99 to 999999999.99), VENDER (30), CONTACT (30), ADDRESS1 (30),
ADDRESS2 (30), CITY (30), STATE (2), ZIP (15), PHONE (20), ACCNUMBE (30),
PAYMENT (15), NOTES (255). Names may be given in any letter case. An empty
VALUE clears the field. Text is UTF-8 outside and code page 437 in the files:
characters without a code page 437 form are refused, never replaced.

Output is aligned text, written as the records are read; list, find, get and
export write CSV with --csv (RFC 4180, UTF-8, a header row of field names,
the record number first as RECORD) and JSON Lines with --json (one object a
line: "record", then the fields by name, COST a number with two places).
import reads CSV as spreadsheets write it: columns matched by the header
row's names in any letter case, a RECORD column ignored, missing columns
blank, empty lines skipped, a UTF-8 byte order mark, CR LF or LF, and a comma,
semicolon or tab between fields (the one the header row uses, or C). Every
row is checked before anything is written: one bad row and nothing is
imported.

Examples:
  lenslog-db -C ~/try sample 40
  lenslog-db -C ~/try list --by dept
  lenslog-db -C ~/try export --csv > backup.csv
  lenslog-db -C ~/copy import --csv backup.csv
  lenslog-db -C ~/try export --json | jq 'select(.COST > 1000)'
  lenslog-db -C ~/try find M6597476
  lenslog-db -C ~/try find "sticky shutter" --field notes
  lenslog-db -C ~/try list --where vender="Helix Camera" --sort purchased
  lenslog-db -C ~/try report dept --utf8 | less
  lenslog-db -C ~/equipment report make --printer 1     # from cron, nightly

Exit status: 0 done; 1 check found problems, or find or list --where found
no record (the header is still written); 2 bad input (unknown command,
field or option, a value that does not fit its field, no such record, a bad
import row), and nothing was written; 3 the files or DIR could not be used
(missing, locked, write-protected, or not opened); 4 the output could not be
written (a full disk, or a printer that could not be reached); 141 the reader of the output went away; 255 the
record engine halted on a damaged file, as Lenslog would (its report is on
standard error and in VESTRAL.DMP): run check.
)";
}

}  // namespace lenslog
