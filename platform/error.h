#pragma once
// The program's one error type. Every failing file, device, memory or argument
// operation throws it with the numeric code of the error handler's table
// (53 file not found, 61 disk full, 64 bad file name, 70 permission denied, ...).
// main() catches it and runs the error handler.

struct ProgramError {
  int code;
};

// Throws ProgramError{code}.
[[noreturn]] void raiseError(int code);

// Maps a host errno value to the program's code (ENOENT 53, EACCES/EPERM/EROFS 70,
// ENOSPC/EDQUOT/EFBIG 61, EMFILE/ENFILE 67, EISDIR/EEXIST/ENOTEMPTY 75, ENAMETOOLONG 64,
// EIO 57, ENOTDIR 76, EXDEV 74 (rename across drives), EBADF 54 (bad file mode),
// anything else 1000 + errno so that message 90 shows a distinct number).
int errorCodeFromErrno(int err);
