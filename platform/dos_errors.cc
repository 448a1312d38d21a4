// errno to DOS error numbers: the one place where OS errors become the codes
// of the run time's error table (1 to 18 are DOS's own; a full disk has a
// code of its own, since DOS's "UNKNOWN DOS ERROR" tells the user nothing).
#include <cerrno>

#include "platform/files.h"

namespace lenslog {

ErrorCode DosErrorFromErrno(int err) {
  using enum ErrorCode;
  struct Row {
    int err;
    ErrorCode dos;
  };
  static constexpr Row kTable[] = {
      {ENOENT, kFileNotFound},        {ENOTDIR, kPathNotFound},     {ENAMETOOLONG, kPathNotFound},
      {ELOOP, kPathNotFound},         {EMFILE, kTooManyOpenFiles},  {ENFILE, kTooManyOpenFiles},
      {EACCES, kAccessDenied},        {EPERM, kAccessDenied},       {EROFS, kAccessDenied},
      {EWOULDBLOCK, kAccessDenied},   {EISDIR, kAccessDenied},      {ETXTBSY, kAccessDenied},
      {EBADF, kInvalidHandle},        {ENOMEM, kInsufficientMemory}, {EINVAL, kInvalidData},
      {EXDEV, kNotSameDevice},        {ENOSPC, kDiskFull},          {EIO, kUnknownDosError},
      {EFBIG, kUnknownDosError},      {EDQUOT, kDiskFull},
  };
  for (const Row& row : kTable) {
    if (row.err == err) return row.dos;
  }
  return kUnknownDosError;
}

uint16_t DosExtendedErrorFromErrno(int err) {
  return err == EWOULDBLOCK ? kDosSharingViolation : Number(DosErrorFromErrno(err));
}

std::string DirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace lenslog
