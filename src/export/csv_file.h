// SPDX-License-Identifier: MIT
// The order file of a run: its name, and creating it in the working directory.
#pragma once

#include <string>
#include <string_view>

#include "common/local_date.h"
#include "common/unique_fd.h"

namespace kavri {

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const LocalDate& today, std::string_view listType);

struct CreatedFile {
    UniqueFd file;
    std::string error;  // set when the file could not be created

    explicit operator bool() const { return file.isOpen(); }
};

// Creates `path` for reading and writing, or empties it if it exists, with mode 0666 before the
// umask.
[[nodiscard]] CreatedFile createCsvFile(const std::string& path);

}  // namespace kavri
