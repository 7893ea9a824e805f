// SPDX-License-Identifier: MIT
// The hidden files of runs: while a run writes a file that the file system cannot keep unnamed,
// or marks a placing, the file is ".<name>.<run tag>.XXXXXX" (run_liveness.h), with six random
// letters and digits; and the clean-up of what runs that were killed outright left behind.
//
// A live run holds a lock on each hidden file it has, from the moment it is made, where the file
// system gives locks. A hidden file is a dead run's only where neither says otherwise: its lock is
// free (or there are no locks), and its tag names no live process of this machine; a file of
// another machine counts as dead only where its lock can be had. So a network folder whose locks
// are of another kind or missing, another path to the same folder whose locks are not shared, and
// a process number used again, never make a live run's file look dead.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/unique_fd.h"

namespace kavri {

// A fresh hidden name ".<name>.<this run's tag>.XXXXXX" in the folder of `name` that `take` could
// make (it gives why not where it could not); a name that exists already (file_exists) is tried
// anew. Where none could be made, no name and the last reason.
struct HiddenName {
    std::string name;
    std::error_code error;
};
[[nodiscard]] HiddenName takeHiddenName(const std::string& name,
                                        const std::function<std::error_code(const std::string&)>& take);

// A fresh hidden file for `name`, made with the permission bits `mode` for reading and writing,
// never through a symbolic link, and locked as a live run's from the start; where none could be
// made, no file and why not.
struct HiddenFile {
    UniqueFd fd;
    std::string name;
    std::error_code error;
};
[[nodiscard]] HiddenFile makeHiddenFile(const std::string& name, mode_t mode);

// What a hidden name in a folder says: the name it hides, and its run's tag (empty in the names
// of older versions, ".<name>.XXXXXX"); nothing where `entry` is no hidden name.
struct HiddenEntry {
    std::string_view hides;
    std::string_view runTag;
};
[[nodiscard]] std::optional<HiddenEntry> parseHiddenName(std::string_view entry);

// Takes the lock that tells a later run that this file's run is alive; where the file system has
// none, the file's tag says it alone. Where the file lost its `hiddenName` before the lock was
// had, to a run that took it for a dead run's, the name holds another file now: file_exists, so
// that a fresh one is taken. An unnamed file (empty `hiddenName`) is locked alike.
[[nodiscard]] std::error_code lockAsAlive(int fd, const std::string& hiddenName);

// Calls `each` with every regular file in `folder` whose hidden name hides a name that `hides`
// matches and whose run is gone, open and locked where locks are; removes it where `each` says so.
// Never a file that a live run holds, one that took the name while it was looked at, one this
// user may not write, or one behind a symbolic link.
void forEachFileOfDeadRuns(const std::string& folder, const std::function<bool(std::string_view hides)>& matches,
                           const std::function<bool(int fd, std::string_view entry)>& each);

// Removes the hidden files that runs in `folder` were writing when they were killed outright
// (SIGKILL, a power cut): the CSV files and tables.
void removeFilesOfDeadRuns(const std::string& folder);

}  // namespace kavri
