// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the decoder of the page worker's replies, as a worker gone wrong might
// send them: nothing may crash, and what decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shop/page_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t cellsPerRow = data[0] % 12;
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (const auto cells = kavri::decodeCells(payload, cellsPerRow)) {
        if (kavri::encodeCells(*cells) != payload) std::abort();
    }
    return 0;
}
