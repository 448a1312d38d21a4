// errno to DOS error numbers: the one place where OS errors become the codes
// of the run time's error table (1 to 18 are DOS's own; a full disk has a
// code of its own, since DOS's "UNKNOWN DOS ERROR" tells the user nothing).
#include <cerrno>

#include "platform/files.h"

namespace lenslog {

uint16_t DosErrorFromErrno(int err) {
  struct Row {
    int err;
    uint16_t dos;
  };
  static constexpr Row kTable[] = {
      {ENOENT, 2},  {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
      {ENFILE, 4},  {EACCES, 5},       {EPERM, 5},        {EROFS, 5},   {EWOULDBLOCK, 5},
      {EISDIR, 5},  {ETXTBSY, 5},      {EBADF, 6},        {ENOMEM, 8},  {EINVAL, 13},
      {EXDEV, 17},  {ENOSPC, kDiskFull}, {EIO, 14},       {EFBIG, 14},  {EDQUOT, kDiskFull},
  };
  for (const Row& row : kTable) {
    if (row.err == err) return row.dos;
  }
  return 14;  // "UNKNOWN DOS ERROR"
}

uint16_t DosExtendedErrorFromErrno(int err) {
  constexpr uint16_t kSharingViolation = 32;
  return err == EWOULDBLOCK ? kSharingViolation : DosErrorFromErrno(err);
}

std::string DirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace lenslog
