// SPDX-License-Identifier: MIT
// A slow disk, or a process cut off at a chosen step, as the program's own code meets them: the
// test program's fsync, rename, renameat2, link and linkat stand in for the C library's (the
// code under test is linked into the test program, so its calls come here) and do what the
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

// From now on, each write at a given place (pwrite) of `bytes` writes only as many as `instead`
// says, where it says a count (a short write; 0 writes nothing), or fails where it says -1 (with
// errno set); where it says nothing, it writes them all.
void positionedWrites(std::function<std::optional<long>(std::size_t bytes)> instead);

}  // namespace kavri::test
