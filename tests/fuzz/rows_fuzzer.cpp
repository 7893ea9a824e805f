// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the export's reading of a page's rows, as a worker gone wrong might send
// them: nothing may crash, and rows that pass the check must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pages/page_rows.h"

namespace {

template <typename Row>
void roundTrip(std::string_view payload) {
    const auto rows = kavri::EncodedRows<Row>::check(payload);
    if (!rows) return;
    kavri::RowEncoder encoder(payload.size());
    rows->forEach([&](const Row& row) {
        if (!encoder.add(row)) std::abort();
    });
    if (encoder.take() != payload) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    roundTrip<kavri::ListRow>(payload);
    roundTrip<kavri::ArticleRow>(payload);
    return 0;
}
