// SPDX-License-Identifier: MIT
// Why the crawl left a page out, as a value: the shop's own reasons, and the worker's refusal where
// the worker refused it. What the dealer reads of it is the run's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "page_worker/refusal.h"

namespace kavri {

struct PageSkip {
    enum class Why : std::uint8_t {
        Refused,         // the worker refused the page: `refusal`
        BadRows,         // the rows the worker sent broke their form
        ErrorPage,       // the shop answered with the error status `status`, and the page gave no rows
        TooLarge,        // the body passed the session's limit of `bytes`
        TooManyRecords,  // its records would take more than the page's limit of `bytes` in the file
    };
    Why why = Why::BadRows;
    Refusal refusal{};
    long status = 0;
    std::size_t bytes = 0;

    static PageSkip refused(const Refusal& refusal) { return {.why = Why::Refused, .refusal = refusal}; }
    static PageSkip badRows() { return {.why = Why::BadRows}; }
    static PageSkip errorPage(long status) { return {.why = Why::ErrorPage, .status = status}; }
    static PageSkip tooLarge(std::size_t limit) { return {.why = Why::TooLarge, .bytes = limit}; }
    static PageSkip tooManyRecords(std::size_t limit) { return {.why = Why::TooManyRecords, .bytes = limit}; }

    bool operator==(const PageSkip&) const = default;
};

// A page of the crawl: list page `listPage`, or else the detail page of the order `orderNr` (a view
// of its list page's rows, which live for the call).
struct CrawlPage {
    std::optional<int> listPage;
    std::string_view orderNr;
};

}  // namespace kavri
