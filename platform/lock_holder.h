// Who holds the lock on a file: the kernel's table of file locks
// (/proc/locks) gives the process, and the process's name says which program
// it is, so that a refusal can say "in use by Lenslog" rather than only
// "in use".
#pragma once

#include <optional>
#include <string>

namespace lenslog {

struct LockHolder {
  int pid = 0;
  std::string program;  // the process's name ("lenslog", "lenslog-db"); "" when unknown
};

// The first process that holds a lock on the file at path (not the caller);
// nullopt when none is found or the table cannot be read.
std::optional<LockHolder> FindLockHolder(const std::string& path);

// The holder found in the text of the lock table for the file (device and
// inode as the table writes them): the line parser, apart for tests.
std::optional<int> LockingPid(const std::string& table, unsigned major, unsigned minor, unsigned long inode,
                              int except_pid);

}  // namespace lenslog
