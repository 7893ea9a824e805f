// SPDX-License-Identifier: MIT
#include "page_worker/worker_error.h"

#include <string>

namespace kavri {

namespace {

// For developers' eyes: a dealer reads the run's words.
class WorkerCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "page worker"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (static_cast<WorkerError>(value)) {
            case WorkerError::NoticeWithoutNumber: return "notice without an error number";
        }
        // An error_code can carry any int, so a value outside the enum lands here: 7 gives "page
        // worker error 7".
        return "page worker error " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& workerCategory() {
    // Error codes compare categories by address, so this must stay the single instance.
    static const WorkerCategory category;
    return category;
}

// Found by argument-dependent lookup when a WorkerError converts implicitly to std::error_code.
std::error_code make_error_code(WorkerError error) { return {static_cast<int>(error), workerCategory()}; }

}  // namespace kavri
