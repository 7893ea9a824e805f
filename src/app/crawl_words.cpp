// SPDX-License-Identifier: MIT
#include "app/crawl_words.h"

#include <chrono>

#include "app/run_words.h"
#include "common/date.h"

namespace kavri {

namespace {

// "2,5 s", with the German decimal comma whatever the locale.
std::string seconds(std::chrono::milliseconds time) {
    // Rounds half up to tenths in whole numbers: 2449 ms gives 24 and "2,4 s", 2450 ms gives 25
    // and "2,5 s".
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

// A page of the crawl as its lines name it: "Seite 3 der Bestellliste", "Auftrag A-1".
std::string pageName(const CrawlPage& page) {
    // Whether `listPage` is set decides the wording; the order number is read only without it.
    if (page.listPage) return "Seite " + std::to_string(*page.listPage) + " der Bestellliste";
    return "Auftrag " + shopText(page.orderNr);
}

}  // namespace

std::string listPageLine(std::string_view address) { return "fetching " + std::string(address); }

std::string orderLine(std::string_view orderNr) { return "Order Nummer: " + shopText(orderNr); }

// Each code reads only the fields that belong to it. The switch has no default, so a compiler can
// warn of a code added without its words; the return after it serves a value outside the
// enumerators.
std::string refusalText(const Refusal& refusal) {
    switch (refusal.code) {
        case Refusal::Code::TooMuchTime:
            return "Lesen dauerte zu lange (mehr als " + seconds(refusal.time) + " Rechenzeit)";
        case Refusal::Code::TooMuchMemory:
            // The shift rounds down to whole MiB: 536870912 bytes read as 512 MiB.
            return "Seite zu groß: Lesen braucht mehr als " + std::to_string(refusal.bytes >> 20) + " MiB Speicher";
        case Refusal::Code::TooMuchOutput:
            return "Seite ergibt zu viele Daten (mehr als " + std::to_string(refusal.bytes) + " Bytes)";
        case Refusal::Code::Crashed:
            return "Seite nicht lesbar: Leseprozess abgestürzt (Signal " + std::to_string(refusal.signal) + ")";
        case Refusal::Code::Ended:
            return "Seite nicht lesbar: Leseprozess beendet (Status " + std::to_string(refusal.exitStatus) + ")";
        case Refusal::Code::BadReply: return "Seite nicht lesbar: ungültige Antwort des Leseprozesses";
        case Refusal::Code::Stalled:
            // Here `time` is how long the process neither computed nor answered; under TooMuchTime
            // it is the CPU time allowed.
            return "Leseprozess kommt nicht voran (" + seconds(refusal.time) + " ohne Rechenzeit und ohne Antwort)";
        case Refusal::Code::NoWorker:
            return "Seite nicht gelesen: Leseprozess lässt sich nicht starten (" + reasonText(refusal.error) + ")";
        case Refusal::Code::NoSpawner: return "Seite nicht gelesen: kein Leseprozess";
        case Refusal::Code::NotReady: return "Seite nicht gelesen: Leseprozess meldet sich nicht";
        // Here `bytes` is worded as the page's own size, where the texts with "mehr als" give a
        // limit that was passed.
        case Refusal::Code::PageTooLarge: return "Seite zu groß (" + std::to_string(refusal.bytes) + " Bytes)";
    }
    return "Seite nicht gelesen";
}

// Reasons that match a refusal borrow its text from refusalText, so the same trouble reads the
// same wherever it was noticed.
std::string skipText(const PageSkip& skip) {
    switch (skip.why) {
        case PageSkip::Why::Refused: return refusalText(skip.refusal);
        // Rows that fail their check read as an invalid answer of the reading process; the skip's
        // own fields are not used.
        case PageSkip::Why::BadRows: return refusalText(Refusal::badReply());
        case PageSkip::Why::ErrorPage:
            return "Der Shop antwortet mit einer Fehlerseite (Status " + std::to_string(skip.status) + ")";
        case PageSkip::Why::TooLarge: return "Seite zu groß (mehr als " + std::to_string(skip.bytes) + " Bytes)";
        // `bytes` is passed on as the output limit: 1000 gives "Seite ergibt zu viele Daten (mehr
        // als 1000 Bytes)".
        case PageSkip::Why::TooManyRecords: return refusalText(Refusal::tooMuchOutput(skip.bytes));
    }
    return "Seite nicht gelesen";
}

// List page 3 answered with status 500 gives "Seite 3 der Bestellliste übersprungen: Der Shop
// antwortet mit einer Fehlerseite (Status 500)".
std::string skipLine(const CrawlPage& page, const PageSkip& skip) {
    return pageName(page) + " übersprungen: " + skipText(skip);
}

std::string sessionEndedLine(const CrawlPage& page) {
    return "Sitzung beendet: Der Shop zeigt für " + pageName(page) +
           " wieder das Login-Formular; der Export fragt nichts mehr ab.";
}

std::string startReachedLine(int64_t untilYear) { return startDateLabel(untilYear) + " erreicht. Stoppe."; }

// Only the number of pages is known here, not whether older orders exist, hence "möglicherweise".
std::string listCutOffLine(int pages) {
    return "Bestellliste nach " + std::to_string(pages) +
           " Seiten abgeschnitten: ältere Bestellungen im Zeitraum fehlen möglicherweise.";
}

// The line promises that reading goes on under the other limits, so it fits only where a refused
// filter does not stop the run.
std::string filterRefusedLine(const Error& reason) {
    return "Hinweis: Der Kernel lehnt den Systemaufruf-Filter für das Lesen der Seiten ab (" + reasonText(reason) +
           "); die übrigen Grenzen gelten.";
}

}  // namespace kavri
