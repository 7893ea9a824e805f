// SPDX-License-Identifier: MIT
// What makes a placing that was cut off (kill -9, a power cut) known: while a run places a pair,
// a hidden marker beside it, ".<stem>.placing.<run tag>.XXXXXX", names the two new files, each by
// its place on the device, its last write and its size, so that a file that later took the same
// place is not taken for it. The marker is on the disk before the first file takes its name and
// removed once both have, so a run finds one only where a placing was cut off; the next run that
// places files in the folder reads it and names a pair whose two files now come from different
// runs, or whose second file died with its run. Only the user's own markers are believed.
#pragma once

#include <string>
#include <vector>

#include "common/files.h"
#include "common/unique_fd.h"
#include "placement/day_names.h"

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

// A pair whose placing was cut off between its two files: the file that took its name then, and
// the other file of the pair, which is older, or gone where it died with its run.
struct SplitPair {
    std::string newer;
    std::string older;
    bool olderGone = false;
    bool operator==(const SplitPair&) const = default;
};

// The placings in a folder that runs which are gone began and did not end.
class DeadPlacings {
public:
    // Reads the markers of the user's dead runs in `folder`. A marker of a pair that is whole, or
    // of the pair `placed` (this run's, which it just placed: whole, or named in its own lines),
    // goes at once; that of a split pair when its line is out (forget()), so that a run ended
    // between the two leaves it for the next to name.
    DeadPlacings(const std::string& folder, const PairNames* placed);
    DeadPlacings(const DeadPlacings&) = delete;
    DeadPlacings& operator=(const DeadPlacings&) = delete;

    [[nodiscard]] const std::vector<SplitPair>& splitPairs() const { return split_; }
    // The split pairs are named: their markers go.
    void forget();

private:
    struct Marker {
        std::string name;
        FileId file;
    };
    std::vector<SplitPair> split_;
    std::vector<Marker> markers_;
};

}  // namespace kavri
