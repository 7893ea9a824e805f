// SPDX-License-Identifier: MIT
#include "export/export_error.h"

#include <string>

namespace kavri {

namespace {

// For developers' eyes: a dealer reads the run's words.
class ExportCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "export"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (static_cast<ExportError>(value)) {
            case ExportError::CompressionFailed: return "compression failed";
            case ExportError::ArchiveTooLarge: return "archive too large";
        }
        // A std::error_code can carry any int, so a value that matches no case falls through to
        // here and still gets a text with its number.
        return "export error " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& exportCategory() {
    // Error codes point to their category and compare it by address, so this one instance must
    // serve them all.
    static const ExportCategory category;
    return category;
}

// The number stored here is what message() casts back.
std::error_code make_error_code(ExportError error) { return {static_cast<int>(error), exportCategory()}; }

}  // namespace kavri
