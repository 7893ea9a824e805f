// SPDX-License-Identifier: MIT
// The table room's own reasons for a failure, where no system call failed, as codes in a category
// of its own (see common/error.h); what the dealer reads of them is the run's words.
#pragma once

#include <system_error>

namespace kavri {

enum class TableError {
    CompressionFailed = 1,  // the table's text could not be deflated
    ArchiveTooLarge,        // the table would pass the sizes that a zip archive without its extension holds
};

[[nodiscard]] const std::error_category& tableCategory();
[[nodiscard]] std::error_code make_error_code(TableError error);

}  // namespace kavri

template <>
struct std::is_error_code_enum<kavri::TableError> : std::true_type {};
