// SPDX-License-Identifier: MIT
// What makes a placing that was cut off (kill -9, a power cut) known: while a run places a pair,
// a hidden marker beside it, ".<stem>.placing.XXXXXX", names the two new files by their inode
// numbers. It is on the disk before the first file takes its name and removed once both have, so
// a run finds one only where a placing was cut off; the next run that places files in the folder
// reads it and names a pair whose two files now come from different runs. The marker's run holds
// a lock on it, as on its other hidden files.
#pragma once

#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "export/run_files.h"

namespace kavri {

class PlacingMarker {
public:
    // Marks that `pair` is being given the files open as `csvFd` and `tableFd` (-1 where no table
    // goes with it), written through to the disk. Where the marker cannot be made, the placing
    // goes on unmarked: no export is lost for it.
    PlacingMarker(const PairNames& pair, const std::string& folder, int csvFd, int tableFd);
    // Removes the marker: the pair is placed.
    ~PlacingMarker();
    PlacingMarker(const PlacingMarker&) = delete;
    PlacingMarker& operator=(const PlacingMarker&) = delete;

private:
    std::string name_;
    UniqueFd marker_;
};

// A pair whose placing was cut off between its two files: the one that is older than the other.
struct SplitPair {
    std::string older;
    std::string newer;
    bool operator==(const SplitPair&) const = default;
};

// The pairs in `folder` whose placing a run that is gone began and did not end, and whose two
// files now come from different runs; every marker of a run that is gone is removed.
[[nodiscard]] std::vector<SplitPair> splitPairsOfDeadRuns(const std::string& folder);

}  // namespace kavri
