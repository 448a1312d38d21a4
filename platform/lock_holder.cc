/*
 * Matches the device and inode that stat gives for a path against the lines of the kernel's lock
 * table, then reads the name of the process found. The two reads happen at different moments, so a
 * process that ends in between is reported with its number and an empty name.
 */
#include "platform/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace lenslog {
namespace {

std::string ReadWhole(const std::string& path) {
  // A file that cannot be opened gives an empty text, which LockingPid takes as a table without
  // locks.
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A line: "ID: [-> ]FLOCK ADVISORY WRITE PID MAJ:MIN:INODE START END", the
// device numbers in hexadecimal; "->" marks a process waiting for the lock,
// which does not hold it.
std::optional<int> LockingPid(const std::string& table, unsigned major, unsigned minor, unsigned long inode,
                              int except_pid) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string id, kind, mode, access, file;
    int pid = 0;
    words >> id >> kind;
    if (kind == "->") continue;
    if (!(words >> mode >> access >> pid >> file)) continue;
    unsigned maj = 0, min = 0;
    unsigned long ino = 0;
    // The inode is decimal, unlike the device numbers: "fd:01:1234" gives 253, 1 and 1234.
    if (std::sscanf(file.c_str(), "%x:%x:%lu", &maj, &min, &ino) != 3) continue;
    if (maj == major && min == minor && ino == inode && pid != except_pid) return pid;
  }
  return std::nullopt;
}

std::optional<LockHolder> FindLockHolder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // The caller's own number is passed as the exception, so its own lock is not reported.
  auto pid = LockingPid(ReadWhole("/proc/locks"), ::major(st.st_dev), ::minor(st.st_dev),
                        static_cast<unsigned long>(st.st_ino), int(::getpid()));
  if (!pid) return std::nullopt;
  std::string program = ReadWhole("/proc/" + std::to_string(*pid) + "/comm");
  while (!program.empty() && program.back() == '\n') program.pop_back();
  return LockHolder{*pid, program};
}

}  // namespace lenslog
