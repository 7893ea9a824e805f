// SPDX-License-Identifier: MIT
// The page worker's side of the boundary, for the small program that the spawner starts for each
// worker: it locks itself down, says it is ready, and then reads page after page from descriptor 0
// and answers each on descriptor 1, until the export closes its input. What a page means is the
// handler's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kavri {

// What the worker makes of one page: the reply's payload, or nothing when it would pass `limit`
// bytes. `kind` is the type of the request, as the export sent it.
using PageHandler = std::function<std::optional<std::string>(std::uint8_t kind, std::string page, std::size_t limit)>;

// Ends the worker with a status that the export reads as running out of memory.
[[noreturn]] void exitOutOfMemory();
// Ends the worker with a status that the export reads as a failure of the worker itself.
[[noreturn]] void exitFailure();

// Serves pages with `handler`; argv as the spawner gives it: the address-space limit in bytes, and
// the CPU time a page may take in milliseconds, and per MiB of the page.
// Never returns: the worker ends when its input ends.
[[noreturn]] void servePages(int argc, char** argv, const PageHandler& handler);

}  // namespace kavri
