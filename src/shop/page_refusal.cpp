// SPDX-License-Identifier: MIT
#include "shop/page_refusal.h"

#include <cstring>

namespace kavri {

namespace {

// "2,5 s", with the German decimal comma whatever the locale.
std::string seconds(std::chrono::milliseconds time) {
    // Adding 50 before the integer division rounds to the nearest tenth: 2450 ms gives 25, shown
    // as "2,5 s", while 2449 ms gives 24.
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

}  // namespace

// The code decides which of `time`, `bytes` and `number` is read, so whoever builds a Refusal must
// fill the one its code uses.
std::string refusalText(const Refusal& refusal) {
    switch (refusal.code) {
        case Refusal::Code::TooMuchTime:
            return "Lesen dauerte zu lange (mehr als " + seconds(refusal.time) + " Rechenzeit)";
        case Refusal::Code::TooMuchMemory:
            // The shift drops any fraction of a MiB: 268435456 bytes show as 256, and less than 1
            // MiB shows as 0.
            return "Seite zu groß: Lesen braucht mehr als " + std::to_string(refusal.bytes >> 20) + " MiB Speicher";
        case Refusal::Code::TooMuchOutput:
            return "Seite ergibt zu viele Daten (mehr als " + std::to_string(refusal.bytes) + " Bytes)";
        case Refusal::Code::Crashed:
            return "Seite nicht lesbar: Leseprozess abgestürzt (Signal " + std::to_string(refusal.number) + ")";
        case Refusal::Code::Ended:
            return "Seite nicht lesbar: Leseprozess beendet (Status " + std::to_string(refusal.number) + ")";
        case Refusal::Code::BadReply: return "Seite nicht lesbar: ungültige Antwort des Leseprozesses";
        case Refusal::Code::Stalled:
            return "Leseprozess kommt nicht voran (" + seconds(refusal.time) + " ohne Rechenzeit und ohne Antwort)";
        case Refusal::Code::NoWorker:
            // Zero means there is no errno value to explain; strerror would describe it as a
            // success.
            if (refusal.number == 0) return "Seite nicht gelesen: kein Leseprozess";
            return "Seite nicht gelesen: Leseprozess lässt sich nicht starten (" +
                   std::string(std::strerror(refusal.number)) + ")";
        case Refusal::Code::NotReady: return "Seite nicht gelesen: Leseprozess meldet sich nicht";
        case Refusal::Code::PageTooLarge: return "Seite zu groß (" + std::to_string(refusal.bytes) + " Bytes)";
    }
    // Reached only when no case matches; without a default label, compilers can warn about an
    // enumerator that has no case.
    return "Seite nicht gelesen";
}

}  // namespace kavri
