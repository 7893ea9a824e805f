// SPDX-License-Identifier: MIT
// A page reader for tests: it reads pages as the real one does, but misbehaves on marker pages in
// the ways a page might make a worker misbehave, and tells what it may and may not do.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "page_worker/frames.h"
#include "page_worker/serve_pages.h"
#include "pages/page_reading.h"

namespace {

using namespace kavri;

void writeOrExit(const void* data, std::size_t size) {
    if (write(1, data, size) != static_cast<ssize_t>(size)) _exit(1);
}

std::optional<std::string> misbehave(std::uint8_t kind, std::string page, std::size_t limit) {
    if (page == "hang") {
        for (;;) {
        }
    }
    if (page == "wait") {
        char byte;
        while (read(0, &byte, 1) != 0) {
        }
        _exit(0);
    }
    if (page == "busy") {
        // Work without a clock: reading one would take a system call that the filter forbids.
        for (std::uint64_t i = 0; i < 400'000'000; ++i) asm volatile("" : "+r"(i));
        return std::string();
    }
    if (page == "crash") __builtin_trap();
    if (page == "memory") {
        std::vector<std::unique_ptr<char[]>> hog;
        for (;;) {
            hog.emplace_back(new char[1 << 20]);
            std::memset(hog.back().get(), 1, 1 << 20);
        }
    }
    if (page == "lying length") {
        const auto header = encodeFrameHeader(static_cast<std::uint8_t>(ReplyType::Reply), 0x7fffffff);
        writeOrExit(header.data(), header.size());
        _exit(0);
    }
    if (page == "wrong type") {
        const auto header = encodeFrameHeader(static_cast<std::uint8_t>(ReplyType::Ready), 0);
        writeOrExit(header.data(), header.size());
        for (;;) pause();  // the answer was given; the export must not wait for more
    }
    if (page == "too much") return std::nullopt;
    if (page == "echo") return std::string(limit, 'e');
    if (page == "open") return std::string(open("/etc/hostname", O_RDONLY) < 0 ? std::strerror(errno) : "opened");
    if (page == "socket") {
        // The filter ends the worker here; without it, no new descriptor may be made.
        return std::string(socket(AF_INET, SOCK_STREAM, 0) < 0 ? "refused" : "allowed");
    }
    if (page == "raise cpu limit") {
        // What a page that took over the reader could try: lift the kernel's ceiling on its time.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        rlimit current{};
        getrlimit(RLIMIT_CPU, &current);
        const rlimit softToHard{current.rlim_max, current.rlim_max};
        std::string told = setrlimit(RLIMIT_CPU, &unlimited) == 0 ? "lifted" : std::strerror(errno);
        told += setrlimit(RLIMIT_CPU, &softToHard) == 0 ? ", soft up to hard" : ", soft stays";
        return told;
    }
    if (page == "environment") return std::string(environ[0] == nullptr ? "empty" : environ[0]);
    const auto pageKind = static_cast<PageKind>(kind);
    if (pageKind == PageKind::OrderDetails && page.find("<h1>Auftrag A-1000</h1>") != std::string::npos) {
        __builtin_trap();
    }
    return readPage(pageKind, std::move(page), limit);
}

}  // namespace

int main(int argc, char** argv) {
    keepHeapBetweenPages();
    servePages(argc, argv, misbehave);
}
