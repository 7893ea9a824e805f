// SPDX-License-Identifier: MIT
// The page reader: the program that each page worker runs. It reads shop pages into rows and
// nothing else, and links nothing else: no window, no network, no keyring.
#include "page_worker/serve_pages.h"
#include "pages/page_reading.h"

int main(int argc, char** argv) {
    kavri::keepHeapBetweenPages();
    kavri::servePages(argc, argv, [](std::uint8_t kind, std::string page, std::size_t limit) {
        const auto pageKind = static_cast<kavri::PageKind>(kind);
        if (pageKind != kavri::PageKind::OrderList && pageKind != kavri::PageKind::OrderDetails) kavri::exitFailure();
        return kavri::readPage(pageKind, std::move(page), limit);
    });
}
