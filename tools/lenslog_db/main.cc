// lenslog-db: the command-line companion of Lenslog (see --help).
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "engine/ops/build.h"
#include "platform/stream_writer.h"
#include "tools/lenslog_db/command_line.h"
#include "tools/lenslog_db/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  lenslog::CommandLine line;
  if (std::string problem = lenslog::ParseCommandLine(args, line); !problem.empty()) {
    std::cerr << "lenslog-db: " << problem << "\n";
    return lenslog::kExitBadInput;
  }
  // Half the default sort area keeps BUILD (and so import, sample and pack)
  // near 40 MB at any record count, the key files the same.
  lenslog::SetSortAreaEntries(size_t(1) << 19);
  lenslog::StreamWriter out(STDOUT_FILENO);
  return lenslog::RunCommand(line, out, std::cerr);
}
