// SPDX-License-Identifier: MIT
// A slow disk, a process cut off at a chosen step, a call that fails, or a file system that is
// no local disk, as the program's own code meets them: the test program's fsync, rename,
// renameat2, link, linkat, unlink, fchmod, pwrite, flock and openat stand in for the C library's
// (the code under test is linked into the test program, so its calls come here) and do what the
// system does, unless a test asked for more. Meant for a child process (ChildProcess), which
// the fault then touches alone.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace kavri::test {

// From now on, `then` is called before each fsync of a folder: to wait as a slow or network
// folder does, or to kill the process there.
void beforeFolderSync(std::function<void()> then);

// From now on, `then` is called with the new name each time a file takes one (by a rename or a
// link that succeeded): to say so, to wait as a slow folder does, or to kill the process there.
void afterNaming(std::function<void(std::string_view name)> then);

// From now on, `fail` is asked before each fsync of a folder ("fsync"), each unlink ("unlink",
// with the name) and each fchmod ("fchmod"): an error number that it gives fails the call with
// it, 0 lets the call be made.
void failingCalls(std::function<int(std::string_view call, std::string_view name)> fail);

// The rules of a file system that the process's files are to follow from now on, as Linux gives
// them where the folder is not a local disk:
// - Nfs: an NFS mount; flock() is mapped to the server's byte-range locks, so an exclusive lock
//   needs a descriptor open for writing and a shared one for reading (EBADF otherwise); no
//   unnamed files (O_TMPFILE: EOPNOTSUPP); no rename with flags (EINVAL).
// - NfsWithoutLocks: the same without the server's lock service: every lock fails (ENOLCK).
// - View: another path to a folder, such as a FUSE view of it, whose locks are its own: a lock
//   taken through it never waits and is never seen through the folder's own path, nor one taken
//   there through it; no unnamed files.
enum class FileSystem { Local, Nfs, NfsWithoutLocks, View };
void emulate(FileSystem rules);

// From now on, each write at a given place (pwrite) of `bytes` writes only as many as `instead`
// says, where it says a count (a short write; 0 writes nothing), or fails where it says -1 (with
// errno set); where it says nothing, it writes them all.
void positionedWrites(std::function<std::optional<long>(std::size_t bytes)> instead);

}  // namespace kavri::test
