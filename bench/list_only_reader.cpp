// SPDX-License-Identifier: MIT
// A page reader for the export benchmark's floor: it reads the list pages, for the orders to ask
// for, and leaves the detail pages unread.
#include "page_worker/serve_pages.h"
#include "pages/page_reading.h"

int main(int argc, char** argv) {
    kavri::keepHeapBetweenPages();
    kavri::servePages(argc, argv, [](std::uint8_t kind, std::string page, std::size_t limit) {
        if (kind != static_cast<std::uint8_t>(kavri::PageKind::OrderList)) return std::optional<std::string>("");
        return kavri::readPage(kavri::PageKind::OrderList, std::move(page), limit);
    });
}
