// SPDX-License-Identifier: MIT
#include "placement/day_names.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "common/ascii.h"

namespace kavri {

namespace {

// Builds the names of the export's files and takes them apart, as text alone, without touching the
// disk. csvFileName makes the name of a day's list and parseExportName reads such a name back;
// DayNames derives from a CSV name the workbook, the incomplete pair and the folder.
constexpr std::size_t kDateLength = 10;  // "YYYY-MM-DD"

// The number that the digits `text` give, all of them.
template <typename Number>
bool digitsOf(std::string_view text, Number& value) {
    // The digits are checked first because from_chars alone would take "-1" and stop quietly at
    // the letter in "1x". Empty text passes that check but fails in from_chars.
    return std::all_of(text.begin(), text.end(), isAsciiDigit) &&
           std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

}  // namespace

std::string csvFileName(const Date& today, std::string_view listType) {
    char date[32];
    std::snprintf(date, sizeof date, "%04" PRId64 "-%02d-%02d", today.year, today.month, today.day);
    std::string name(kExportNamePrefix);
    name += date;
    name += '-';
    name += listType;
    name += ".csv";
    return name;
}

std::optional<ExportName> parseExportName(std::string_view name) {
    // The length check comes first, so that the fixed positions read below exist.
    if (!name.starts_with(kExportNamePrefix) || name.size() < kExportNamePrefix.size() + kDateLength) {
        return std::nullopt;
    }
    const std::string_view date = name.substr(kExportNamePrefix.size(), kDateLength);
    ExportName parsed{{}, name.substr(kExportNamePrefix.size() + kDateLength)};
    if (date[4] != '-' || date[7] != '-' || !digitsOf(date.substr(0, 4), parsed.day.year) ||
        !digitsOf(date.substr(5, 2), parsed.day.month) || !digitsOf(date.substr(8, 2), parsed.day.day)) {
        return std::nullopt;
    }
    return parsed;
}

// Without a dot, rfind gives npos and the whole name is kept before the ending.
std::string workbookFileName(std::string_view csvName) {
    return std::string(csvName.substr(0, csvName.rfind('.'))) + ".xlsx";
}

// The name must have a dot, else the second substr throws: "a.csv" gives "a-unvollstaendig.csv".
std::string incompleteFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + "-unvollstaendig" + std::string(name.substr(dot));
}

DayNames::DayNames(const std::string& csvName)
    : day{csvName, workbookFileName(csvName)},
      beside{incompleteFileName(csvName), workbookFileName(incompleteFileName(csvName))},
      folder(folderOf(csvName)) {}

// "out/a.csv" gives "out", "/a.csv" gives "/" and "a.csv" gives ".".
std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// The counterpart of folderOf: for "." the entry stays bare, so "a.csv" comes back as "a.csv" and
// not "./a.csv".
std::string inFolder(const std::string& folder, std::string_view entry) {
    return folder == "." ? std::string(entry) : folder + "/" + std::string(entry);
}

}  // namespace kavri
