// SPDX-License-Identifier: MIT
// The names of a run's files: the day's pair, and the pair that goes beside it when a run could
// not read everything (or the day's names are taken by a folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/date.h"

namespace kavri {

// How every name of the program's files in a folder begins, hidden ones after their dot.
inline constexpr std::string_view kExportNamePrefix = "kavri-orders-";

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const Date& today, std::string_view listType);
// What a name "kavri-orders-YYYY-MM-DD<rest>" says: its day, and the rest ("-<listType>.csv" for
// a CSV file of the day); nothing where it is not such a name.
struct ExportName {
    Date day;
    std::string_view rest;
};
[[nodiscard]] std::optional<ExportName> parseExportName(std::string_view name);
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

// `entry` of `folder` as a name the process can use: "entry" in ".", else "folder/entry".
[[nodiscard]] std::string inFolder(const std::string& folder, std::string_view entry);

}  // namespace kavri
