// SPDX-License-Identifier: MIT
// A place for the program's lines in tests, so that they can be read as values.
#pragma once

#include <string>
#include <vector>

#include "common/console.h"

namespace kavri::test {

class CollectedLines {
public:
    // Keeps each line it is given; valid as long as this object.
    [[nodiscard]] LineSink sink() {
        return [this](std::string_view line) { lines_.emplace_back(line); };
    }
    [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
    // Every line with its line feed, as standard output shows them; and then none are kept.
    [[nodiscard]] std::string take() {
        std::string text;
        for (const std::string& line : lines_) text += line + "\n";
        lines_.clear();
        return text;
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace kavri::test
