// The command line of lenslog-db:
//
//   lenslog-db [-C DIR] [--csv|--json] COMMAND [ARGUMENTS]
//
// with the commands info, list [--by dept|make|vendor] [--where FIELD=VALUE]...
// [--sort FIELD [--desc]], find TEXT [--field NAME]..., get N,
// add FIELD=VALUE..., put N FIELD=VALUE..., delete N, build, pack, check,
// export, import --csv FILE|- [--delimiter C], sample N [--seed S],
// report dept|make|vendor [-o FILE | --printer 1|2] [--utf8], help; or
// --help, --version.
// Options may stand anywhere after the program name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lenslog {

enum class Command { kHelp, kVersion, kInfo, kList, kFind, kGet, kAdd, kPut, kDelete, kBuild, kPack, kCheck, kExport, kImport, kSample, kReport };
enum class ListOrder { kFile, kDept, kMake, kVendor };
enum class ReportKind { kDept, kMake, kVendor };

struct Assignment {
  std::string field;
  std::string value;
};

struct CommandLine {
  Command command = Command::kHelp;
  std::string directory = ".";  // -C DIR
  bool csv = false;             // --csv: CSV instead of aligned text
  bool json = false;            // --json: JSON Lines instead of aligned text
  ListOrder order = ListOrder::kFile;
  uint32_t record = 0;       // get, put, delete
  uint32_t count = 0;        // sample
  uint64_t seed = 0;         // sample; the fixed seed unless --seed
  std::string import_file;   // import --csv FILE ("-": standard input)
  char delimiter = 0;        // import --delimiter C; 0: found from the header
  std::vector<Assignment> assignments;  // add, put
  std::string find_text;                // find TEXT
  std::vector<std::string> find_fields;  // find --field NAME...; none: every field
  std::vector<Assignment> where;        // list, find: --where FIELD=VALUE...
  std::string sort_field;               // list, find: --sort FIELD; "": none
  bool descending = false;              // --desc
  ReportKind report = ReportKind::kDept;  // report
  std::string report_file;  // report -o FILE; empty: standard output
  int printer = 0;          // report --printer 1|2; 0: none
  bool utf8 = false;        // report --utf8
};

// Returns "" and fills out, or a message saying what is wrong with the
// command line. Field names and values are checked later, against the
// record.
std::string ParseCommandLine(std::span<const std::string_view> args, CommandLine& out);

// The texts of --help and --version.
std::string_view HelpText();
std::string_view VersionText();

}  // namespace lenslog
