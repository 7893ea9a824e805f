// SPDX-License-Identifier: MIT
#include "pages/cell_text.h"

#include "common/unicode.h"

namespace kavri {

// Squeezes ASCII white space in one pass, then trims the ends by the wider Unicode rule, so a
// no-break space inside the text stays as it is.
std::string stripText(std::string_view text) {
    std::string collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
            if (!inRun) collapsed += ' ';
            inRun = true;
        } else {
            collapsed += c;
            inRun = false;
        }
    }
    return std::string(trimUnicodeSpace(collapsed));
}

}  // namespace kavri
