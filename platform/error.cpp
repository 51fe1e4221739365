/*
 * Folds related host errno values into one program code, which callers such as the printer pass on
 * to raiseError to be thrown.
 */
#include "platform/error.h"

#include <cerrno>

void raiseError(int code) {
  throw ProgramError{code};
}

int errorCodeFromErrno(int err) {
  switch (err) {
  case ENOENT: return 53;
  case ENOTDIR: return 76;
  case EACCES:
  case EPERM:
  case EROFS:
  case EBUSY:
  case ETXTBSY: return 70;
  case ENOSPC:
  case EDQUOT:
  case EFBIG: return 61; // a file-size limit is a full disk
  case EMFILE:
  case ENFILE: return 67;
  case EISDIR:
  case EEXIST:
  case ENOTEMPTY: return 75;
  case EXDEV: return 74;
  case EBADF: return 54;
  case ENAMETOOLONG:
  case EINVAL: return 64;
  case EIO: return 57;
  case ENOMEM: return 7;
  case ENXIO:
  case ENODEV: return 68;
  // An err of 0 lands here too and gives 1000, so no result means success.
  default: return 1000 + err;
  }
}
