// SPDX-License-Identifier: MIT
// The order file of a run: its name, and creating it in the working directory.
#pragma once

#include <string>
#include <string_view>

#include "common/local_date.h"

namespace kavri {

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const LocalDate& today, std::string_view listType);

// An open file descriptor, closed when the owner goes or on close().
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd() { close(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

struct CreatedFile {
    UniqueFd file;
    std::string error;  // set when the file could not be created

    explicit operator bool() const { return file.isOpen(); }
};

// Creates `path` for reading and writing, or empties it if it exists, with mode 0666 before the
// umask.
[[nodiscard]] CreatedFile createCsvFile(const std::string& path);

}  // namespace kavri
