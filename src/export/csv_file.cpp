// SPDX-License-Identifier: MIT
#include "export/csv_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <random>

namespace kavri {

namespace {

// Six random letters and digits.
std::string randomSuffix() {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kCharacters[random() % (sizeof kCharacters - 1)];
    return suffix;
}

std::string hiddenName(const std::string& name, const std::string& suffix) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, start) + "." + name.substr(start) + "." + suffix;
}

}  // namespace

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

CsvFile::CsvFile(std::string name) : name_(std::move(name)) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string temporary = hiddenName(name_, randomSuffix());
        // O_EXCL never follows a symbolic link; a name that exists already is tried anew.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_ = UniqueFd(fd);
            temporaryName_ = std::move(temporary);
            return;
        }
        if (errno != EEXIST) break;
    }
    error_ = "open " + name_ + ": " + std::strerror(errno);
}

CsvFile::~CsvFile() {
    if (!temporaryName_.empty() && !settled_) ::unlink(temporaryName_.c_str());
}

int CsvFile::sync() {
    while (::fsync(file_.get()) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

CsvFile::Placed CsvFile::replace() { return place(true); }

CsvFile::Placed CsvFile::placeUnlessTaken() { return place(false); }

CsvFile::Placed CsvFile::place(bool overEarlier) {
    // A file that replaces an earlier one keeps who may read it: a file the dealer made private stays so.
    struct stat earlier {};
    if (overEarlier && ::fstatat(AT_FDCWD, name_.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(earlier.st_mode)) {
        ::fchmod(file_.get(), earlier.st_mode & 0777);
    }
    file_.close();
    const char* from = temporaryName_.c_str();
    const char* to = name_.c_str();
    int result = overEarlier ? ::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (result != 0 && !overEarlier && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a link fails as well where the name is taken.
        result = ::link(from, to);
        if (result == 0) ::unlink(from);
    }
    if (result == 0) {
        settled_ = true;
        return Placed::Replaced;
    }
    if (errno == EEXIST) {
        ::unlink(from);
        settled_ = true;
        return Placed::KeptEarlier;
    }
    error_ = std::strerror(errno);
    settled_ = true;  // it stays under its temporary name, which the caller names
    return Placed::Failed;
}

}  // namespace kavri
