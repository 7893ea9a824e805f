// SPDX-License-Identifier: MIT
// The page worker's own reasons for a failure, where no system call gave one, as codes in a
// category of its own (see common/error.h); what the dealer reads of them is the run's words.
#pragma once

#include <system_error>

namespace kavri {

enum class WorkerError {
    NoticeWithoutNumber = 1,  // a worker told of a failure and gave no error number for it
};

[[nodiscard]] const std::error_category& workerCategory();
[[nodiscard]] std::error_code make_error_code(WorkerError error);

}  // namespace kavri

template <>
struct std::is_error_code_enum<kavri::WorkerError> : std::true_type {};
