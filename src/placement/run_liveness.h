// SPDX-License-Identifier: MIT
// Whether the run that made a hidden file is still alive, told by the file's name rather than by a
// lock alone: a lock can be missing (a network folder without a lock service), mapped to another
// kind (NFS), or not seen through another path to the same folder (a FUSE view). A hidden name
// carries its run's tag: the machine and its boot, and the process by its number and its start, so
// that a number that another process took since is not taken for the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

// This process's tag, "<machine><boot>-<pid>-<start>": sixteen hex digits and two numbers.
[[nodiscard]] std::string runTag();

// Whether `tag` is one that runTag() gives.
[[nodiscard]] bool isRunTag(std::string_view tag);

enum class Liveness : std::uint8_t {
    Alive,    // a process of this machine and boot that is running
    Dead,     // this machine's, and its process is gone, a zombie, or from a boot before this one
    Unknown,  // another machine's, or one this process cannot look at: only its lock can tell
};

// What `runTag` says of its run, as far as this process can see it.
[[nodiscard]] Liveness livenessOf(std::string_view runTag);

}  // namespace kavri
