#pragma once
// Whole reads and writes on a file descriptor: a short write or read goes
// on where it stopped, and an interrupted call is made again. Every layer
// above writes and reads whole files through these two.

#include <cstddef>
#include <string>

namespace sys {

// Writes all size bytes; 0, or the errno of the call that failed (a write
// that takes nothing counts as EIO).
int writeAll(int fd, const void* data, size_t size);
inline int writeAll(int fd, const std::string& bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

// Appends everything left to read to out; 0, or the errno of the read that
// failed (out then holds what came before it).
int readAll(int fd, std::string& out);

// The user's files are the owner's alone from their first byte, whatever
// the umask, and are never opened through a link someone planted.

// Creates path for writing, mode 0600, exclusively: a file or a link already
// there is never opened. With replaceStale, whatever stands there (a link
// itself, never what it names) is removed first. Answers the descriptor, or
// -1 with errno set.
int createPrivate(const std::string& path, bool replaceStale = false);

// Opens path with flags (O_CREAT makes it 0600), never through a link and
// never waiting on a pipe or device. What stands at the name is used only
// when it is a regular file of this user's own with one link: writing into
// someone else's file, or one linked elsewhere, would reach past the name.
// An accepted file that others may read is narrowed to its owner; O_TRUNC
// empties only a file accepted. Answers the descriptor, or -1 with errno set
// and, for a file refused, why in refusal ("" when the call itself failed).
int openOwnFile(const std::string& path, int flags, std::string& refusal);

// openOwnFile for appending (read and write when readable), creating it.
int openPrivateAppend(const std::string& path, bool readable, std::string& refusal);

// Makes the folder and any missing parent, each made 0700; 0 when the folder
// exists afterwards, else the errno of the step that failed.
int makePrivateDirectories(const std::string& path);

}  // namespace sys
