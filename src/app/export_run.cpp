// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <cstring>

#include "app/interrupt_guard.h"
#include "common/list_type.h"
#include "export/csv_file.h"
#include "export/csv_writer.h"
#include "shop/login.h"
#include "shop/order_crawl.h"

namespace kavri {

namespace {

// Puts the run's file under its name: over an earlier file after a run that read the shop and wrote
// everything; after a refused login or a write error only where there is no earlier file.
void placeCsvFile(CsvFile& file, const CsvWriter& writer, bool loggedIn, const LineSink& lines) {
    const int writeError = writer.failed() ? writer.error() : file.sync();
    const bool complete = loggedIn && writeError == 0;
    const CsvFile::Placed placed = complete ? file.replace() : file.placeUnlessTaken();
    if (writeError != 0) {
        lines("Fehler beim Schreiben der CSV-Datei: " + std::string(std::strerror(writeError)) + "; " +
              (placed == CsvFile::Placed::KeptEarlier ? "die neue Datei ist unvollständig und wurde verworfen."
                                                      : file.name() + " ist unvollständig."));
    }
    if (placed == CsvFile::Placed::KeptEarlier) lines("Die bisherige Datei " + file.name() + " bleibt unverändert.");
    if (placed == CsvFile::Placed::Failed) {
        lines("Die CSV-Datei konnte nicht unter " + file.name() + " abgelegt werden (" + file.error() +
              "); sie liegt unter " + file.temporaryName() + ".");
    }
}

// The run's last line, when it could not read everything it was shown.
std::string skippedLine(const CrawlSummary& crawled) {
    const auto counted = [](int count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    std::string skipped;
    if (crawled.skippedListPages > 0) {
        skipped = counted(crawled.skippedListPages, "Seite der Bestellliste", "Seiten der Bestellliste");
    }
    if (crawled.skippedOrders > 0) {
        if (!skipped.empty()) skipped += " und ";
        skipped += counted(crawled.skippedOrders, "Auftrag", "Aufträge");
    }
    return "Achtung: " + skipped + " übersprungen – die CSV-Datei ist unvollständig.";
}

}  // namespace

void runExport(const RunInputs& inputs, PageWorker& pageWorker, const RunEnvironment& environment) {
    if (!inputs.submitted) return;
    environment.lines("Benutzer: " + inputs.username);
    environment.lines("Modus:    " + inputs.listType);
    environment.lines("Ab:       " + std::to_string(inputs.untilYear));
    if (!inputs.username.empty() && !inputs.password.empty()) {
        getdata(inputs.username, inputs.password, inputs.untilYear, inputs.listType, pageWorker, environment);
    }
}

void getdata(const std::string& username, const std::string& password, int64_t untilYear, std::string_view listType,
             PageWorker& pageWorker, const RunEnvironment& environment) {
    const LineSink& lines = environment.lines;
    Session client(environment.shop);

    InterruptGuard interrupt;  // before the file exists, so that no signal can leave it behind
    CsvFile file(csvFileName(environment.clock(), listType));
    if (file) {
        interrupt.arm(file.temporaryName(), file.name());
    } else {
        interrupt.armWithoutFile();
        lines("Fehler beim Erstellen der CSV-Datei: " + file.error());
    }

    CsvWriter csvFile(file.fd());
    csvFile.write(kCsvHeader);
    const bool loggedIn = login(client, lines, username, password);
    CrawlSummary crawled;
    if (loggedIn) {
        OrderCrawl crawl(
            client, pageWorker, [&](const CsvRecord& record) { csvFile.write(record); }, lines, untilYear,
            listType == kListTypeOpen);
        crawled = crawl.fetchOrders();
    }
    csvFile.flush();

    if (file) {
        interrupt.holdBack();
        placeCsvFile(file, csvFile, loggedIn, lines);
    }
    if (crawled.skippedListPages > 0 || crawled.skippedOrders > 0) lines(skippedLine(crawled));
}

}  // namespace kavri
