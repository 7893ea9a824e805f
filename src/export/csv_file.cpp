// SPDX-License-Identifier: MIT
#include "export/csv_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace kavri {

std::string csvFileName(const LocalDate& today, std::string_view listType) {
    char date[32];
    std::snprintf(date, sizeof date, "%04" PRId64 "-%02d-%02d", today.year, today.month, today.day);
    std::string name = "kavri-orders-";
    name += date;
    name += '-';
    name += listType;
    name += ".csv";
    return name;
}

CreatedFile createCsvFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return {UniqueFd{}, "open " + path + ": " + std::strerror(errno)};
    return {UniqueFd{fd}, {}};
}

}  // namespace kavri
