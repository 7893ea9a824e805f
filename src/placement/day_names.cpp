// SPDX-License-Identifier: MIT
#include "placement/day_names.h"

#include <cinttypes>
#include <cstdio>

namespace kavri {

std::string csvFileName(const Date& today, std::string_view listType) {
    char date[32];
    std::snprintf(date, sizeof date, "%04" PRId64 "-%02d-%02d", today.year, today.month, today.day);
    std::string name = "kavri-orders-";
    name += date;
    name += '-';
    name += listType;
    name += ".csv";
    return name;
}

std::string workbookFileName(std::string_view csvName) {
    return std::string(csvName.substr(0, csvName.rfind('.'))) + ".xlsx";
}

std::string incompleteFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + "-unvollstaendig" + std::string(name.substr(dot));
}

DayNames::DayNames(const std::string& csvName)
    : day{csvName, workbookFileName(csvName)},
      beside{incompleteFileName(csvName), workbookFileName(incompleteFileName(csvName))},
      folder(folderOf(csvName)) {}

std::string folderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string inFolder(const std::string& folder, std::string_view entry) {
    return folder == "." ? std::string(entry) : folder + "/" + std::string(entry);
}

}  // namespace kavri
