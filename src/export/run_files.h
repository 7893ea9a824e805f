// SPDX-License-Identifier: MIT
// The names of a run's files: the day's pair, the pair that goes beside it when a run could not
// read everything, and the hidden names a file has while a run writes it; and the clean-up of
// what runs that were killed outright left behind. A live run holds a lock on each hidden file it
// has, from the moment the file is made: a hidden file whose lock can be had belongs to no run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/date.h"

namespace kavri {

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const Date& today, std::string_view listType);
// The name of the table that goes with the CSV file `csvName`: the same stem, ".xlsx".
[[nodiscard]] std::string workbookFileName(std::string_view csvName);
// The name of a run's file that is incomplete and stands beside the file of `name`, with its
// extension: "kavri-orders-YYYY-MM-DD-<listType>-unvollstaendig.csv" (or ".xlsx"), sorted next to it.
[[nodiscard]] std::string incompleteFileName(std::string_view name);

// The two names of a pair: the CSV file and its table.
struct PairNames {
    std::string csv;
    std::string table;
};

// The names a run's pair may take, from the day's CSV file name: the day's own, and those of the
// incomplete pair beside them; and the folder they lie in.
struct DayNames {
    explicit DayNames(const std::string& csvName);
    PairNames day;
    PairNames beside;
    std::string folder;
};

// The folder of `name`: "." for a bare name.
[[nodiscard]] std::string folderOf(const std::string& name);

// A fresh hidden name ".<name>.XXXXXX" in the folder of `name` that `take` could make (it gives
// why not where it could not); a name that exists already (file_exists) is tried anew. Where none
// could be made, no name and the last reason.
struct HiddenName {
    std::string name;
    std::error_code error;
};
[[nodiscard]] HiddenName takeHiddenName(const std::string& name,
                                        const std::function<std::error_code(const std::string&)>& take);

// Takes the lock that tells a later run that this file's run is alive. Where the file lost its
// `hiddenName` before the lock was had, to a run that took it for a dead run's, the name holds
// another file now: file_exists, so that a fresh one is taken. An unnamed file (empty
// `hiddenName`) is locked alike.
[[nodiscard]] std::error_code lockAsAlive(int fd, const std::string& hiddenName);

// Calls `each` with every regular file in `folder` whose name `matches` and whose run is gone, open
// for reading and locked, and then removes it; never a file that a live run holds, never one that
// took the name while it was looked at, and never through a symbolic link.
void forEachFileOfDeadRuns(const std::string& folder, const std::function<bool(std::string_view name)>& matches,
                           const std::function<void(int fd, std::string_view name)>& each);

// Removes the hidden files that runs in `folder` were writing when they were killed outright
// (SIGKILL, a power cut): ".kavri-orders-….csv.XXXXXX" and ".….xlsx.XXXXXX".
void removeFilesOfDeadRuns(const std::string& folder);

}  // namespace kavri
