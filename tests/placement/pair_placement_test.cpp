// SPDX-License-Identifier: MIT
// Where a run's pair goes, by what the day's names hold and how the run ended.
#include "placement/pair_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kavri {

// Hands placePair made-up states of the day's two names and of the incomplete pair beside them,
// together with how a run ended, and compares the place, the flags and the permission bits it
// returns. The states are plain values built in memory, so no test here creates a file. The first
// table settles where the pair goes, the second test whether the table goes along, the third which
// bits each file gets. The stream operator makes a failed comparison show the place as a word.
std::ostream& operator<<(std::ostream& out, PairPlace where) {
    // The enumerator's value is the index, so the names have to stand in the order of PairPlace,
    // and a new enumerator needs its name here.
    const char* names[] = {"Nowhere", "Day", "Beside"};
    return out << names[static_cast<int>(where)];
}

namespace {

// Passed to each call as the bits for new files; it comes back only where no regular file lends
// its own.
constexpr mode_t kFresh = 0644;
const NameEntry kNone{};
const NameEntry kFolder{NameEntry::Kind::Folder, 0};
NameEntry file(mode_t bits) { return {NameEntry::Kind::File, bits}; }

TEST(PairPlacement, NothingOfTheDayIsReplacedByLessThanACompleteRun) {
    // The day's CSV file and table as they stand; where the pair of each kind of run goes. An
    // incomplete pair beside the day's names changes none of it.
    struct Row {
        const char* day;
        NameEntry csv;
        NameEntry table;
        // The first four columns are for a run whose CSV file was written whole; csvCut is a
        // complete run whose CSV file was not.
        PairPlace stopped, refused, incomplete, complete, csvCut;
    };
    using enum PairPlace;
    // Take "both": a stopped or refused run leaves the pair alone, an incomplete one goes beside
    // it, a complete one replaces it. With no file there is nothing to lose, so even a refused run
    // gets the day's names. The last two rows differ only in csvCut: a regular table still keeps a
    // cut run out, a folder alone sends it beside.
    const Row rows[] = {
        {"no file", kNone, kNone, Nowhere, Day, Day, Day, Day},
        {"the CSV file alone", file(0644), kNone, Nowhere, Nowhere, Beside, Day, Nowhere},
        {"the table alone", kNone, file(0644), Nowhere, Nowhere, Beside, Day, Nowhere},
        {"both", file(0644), file(0644), Nowhere, Nowhere, Beside, Day, Nowhere},
        // A folder is no file of the day, and no file replaces it: what the run read goes beside.
        {"a folder under the table's name", kNone, kFolder, Nowhere, Nowhere, Beside, Beside, Beside},
        {"a folder under the CSV file's name", kFolder, kNone, Nowhere, Nowhere, Beside, Beside, Beside},
        {"a folder under the CSV file's name, the table", kFolder, file(0644), Nowhere, Nowhere, Beside, Beside,
         Nowhere},
    };
    for (const Row& row : rows) {
        for (const bool incompletePair : {false, true}) {
            const DayFiles day{row.csv, row.table, incompletePair ? file(0644) : kNone,
                               incompletePair ? file(0644) : kNone};
            const std::string what = std::string(row.day) + (incompletePair ? ", an incomplete pair beside" : "");
            // The third flag, whether the table is whole, stays true, so only the end and the CSV
            // file's state vary.
            const auto where = [&](RunEnd end, bool csvWhole) {
                return placePair(day, {end, csvWhole, true}, kFresh).where;
            };
            EXPECT_EQ(where(RunEnd::Stopped, true), row.stopped) << what;
            EXPECT_EQ(where(RunEnd::Refused, true), row.refused) << what;
            EXPECT_EQ(where(RunEnd::Incomplete, true), row.incomplete) << what;
            EXPECT_EQ(where(RunEnd::Complete, true), row.complete) << what;
            EXPECT_EQ(where(RunEnd::Complete, false), row.csvCut) << what << ": a CSV file cut by a write error";
        }
    }
}

// A failed table is left out on its own: the CSV file is still placed, and in the same place as
// with a whole table.
TEST(PairPlacement, TheTableGoesWithItsCsvFileOnlyWhenWhole) {
    const DayFiles day{file(0644), file(0644), kNone, kNone};
    for (const RunEnd end : {RunEnd::Incomplete, RunEnd::Complete}) {
        const Placement whole = placePair(day, {end, true, true}, kFresh);
        const Placement failed = placePair(day, {end, true, false}, kFresh);
        EXPECT_TRUE(whole.csv.placed && whole.table.placed);
        EXPECT_EQ(failed.where, whole.where);
        EXPECT_TRUE(failed.csv.placed);
        EXPECT_FALSE(failed.table.placed);
    }
}

// The bits come from the file being replaced, else from a regular file of the pair, else from
// kFresh. A CSV file of 0600 standing alone therefore gives its new table 0600 too, not 0644.
TEST(PairPlacement, EachFileKeepsTheBitsOfTheFileItReplacesElseOfItsKin) {
    struct Case {
        const char* what;
        DayFiles day;
        RunEnd end;
        // For each file: whether it is placed, whether its name already held something, and its
        // bits.
        Placement placement;
    };
    using enum PairPlace;
    const Case cases[] = {
        {"nothing to take bits from", {}, RunEnd::Refused, {Day, {true, false, kFresh}, {true, false, kFresh}}},
        {"a complete run over a private pair",
         {file(0600), file(0640), kNone, kNone},
         RunEnd::Complete,
         {Day, {true, true, 0600}, {true, true, 0640}}},
        {"the day's private CSV file alone: its table joins it as private",
         {file(0600), kNone, kNone, kNone},
         RunEnd::Complete,
         {Day, {true, true, 0600}, {true, false, 0600}}},
        {"beside the day's private table alone",
         {kNone, file(0640), kNone, kNone},
         RunEnd::Incomplete,
         {Beside, {true, false, 0640}, {true, false, 0640}}},
        {"over a private incomplete pair, beside an open day's pair",
         {file(0644), file(0644), file(0600), file(0600)},
         RunEnd::Incomplete,
         {Beside, {true, true, 0600}, {true, true, 0600}}},
        {"a symbolic link lends no bits",
         {{NameEntry::Kind::Other, 0}, kNone, kNone, kNone},
         RunEnd::Complete,
         {Day, {true, true, kFresh}, {true, false, kFresh}}},
    };
    for (const Case& c : cases) {
        const Placement placement = placePair(c.day, {c.end, true, true}, kFresh);
        EXPECT_EQ(placement.where, c.placement.where) << c.what;
        // Octal output makes the bits readable against the table: 600 rather than 384.
        EXPECT_EQ(placement.csv, c.placement.csv) << c.what << std::oct << ": " << placement.csv.bits;
        EXPECT_EQ(placement.table, c.placement.table) << c.what << std::oct << ": " << placement.table.bits;
    }
}

}  // namespace
}  // namespace kavri
