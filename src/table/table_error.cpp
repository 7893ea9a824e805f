// SPDX-License-Identifier: MIT
#include "table/table_error.h"

#include <string>

namespace kavri {

namespace {

// For developers' eyes: a dealer reads the run's words.
class TableCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "table"; }
    [[nodiscard]] std::string message(int value) const override {
        // A code can be made from any integer, so a value outside the enum is named by its number:
        // 7 gives "table error 7".
        switch (static_cast<TableError>(value)) {
            case TableError::CompressionFailed: return "compression failed";
            case TableError::ArchiveTooLarge: return "archive too large";
        }
        return "table error " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& tableCategory() {
    // Categories are compared by address, so all codes must refer to this one object.
    static const TableCategory category;
    return category;
}

// Found by argument-dependent lookup when a TableError is turned into a std::error_code.
std::error_code make_error_code(TableError error) { return {static_cast<int>(error), tableCategory()}; }

}  // namespace kavri
