// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <cstring>

#include "common/list_type.h"
#include "export/csv_file.h"
#include "export/csv_writer.h"
#include "shop/login.h"
#include "shop/order_crawl.h"

namespace kavri {

namespace {

// Puts the run's file under its name: over an earlier file after a run that read everything and
// wrote everything; beside an earlier file, under a name that says so, after a run that skipped
// anything; after a refused login or a write error only where there is no earlier file. Gives the
// name the file is under now, empty when it is under none.
std::string placeCsvFile(CsvFile& file, const CsvWriter& writer, bool loggedIn, bool complete, const LineSink& lines) {
    const int writeError = writer.failed() ? writer.error() : file.sync();
    const std::string beside = incompleteFileName(file.name());
    const CsvFile::Placed placed = writeError != 0 || !loggedIn ? file.placeUnlessTaken()
                                   : complete                   ? file.replace()
                                                                : file.placeBeside(beside);
    if (writeError != 0) {
        lines("Fehler beim Schreiben der CSV-Datei: " + std::string(std::strerror(writeError)) + "; " +
              (placed == CsvFile::Placed::KeptEarlier ? "die neue Datei ist unvollständig und wurde verworfen."
                                                      : file.name() + " ist unvollständig."));
    }
    switch (placed) {
        case CsvFile::Placed::Replaced: return file.name();
        case CsvFile::Placed::Beside:
            lines("Die bisherige Datei " + file.name() + " bleibt unverändert.");
            return beside;
        case CsvFile::Placed::KeptEarlier:
            lines("Die bisherige Datei " + file.name() + " bleibt unverändert.");
            return {};
        case CsvFile::Placed::Failed:
            lines("Die CSV-Datei konnte nicht unter " + file.name() + " abgelegt werden (" + file.error() +
                  "): Der neue Export ist verloren; eine bisherige Datei bleibt unverändert.");
            return {};
    }
    return {};
}

// The run's last line, when it could not read everything it was shown; `placedAs` names the file.
std::string skippedLine(const CrawlSummary& crawled, const std::string& placedAs) {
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
    const std::string lost = crawled.sessionLost ? "Der Shop hat die Sitzung beendet; " : "";
    const std::string unasked = crawled.sessionLost ? ", was danach kam, nicht abgefragt" : "";
    const std::string file = placedAs.empty() ? "die CSV-Datei" : "die CSV-Datei " + placedAs;
    return "Achtung: " + lost + skipped + " übersprungen" + unasked + " – " + file + " ist unvollständig.";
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

    // The file and what a signal is to undo come in one step: no signal can come between them.
    SignalWatch::HeldBack creating(environment.signalWatch);
    CsvFile file(csvFileName(environment.clock(), listType));
    if (file) {
        creating.endRunWith(file.temporaryName(),
                            "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; "
                            "eine bisherige " +
                                file.name() + " bleibt unverändert.");
    } else {
        creating.endRunWith({}, "Export abgebrochen.");
    }
    creating.release();
    if (!file) lines("Fehler beim Erstellen der CSV-Datei: " + file.error());

    CsvWriter csvFile(file.fd());
    csvFile.write(kCsvHeader);
    const bool loggedIn = login(client, lines, username, password);
    CrawlSummary crawled;
    if (loggedIn) {
        OrderCrawl crawl(
            client, pageWorker, [&](const CsvFields& record) { csvFile.write(record); }, lines, untilYear,
            listType == kListTypeOpen);
        crawled = crawl.fetchOrders();
    }
    csvFile.flush();

    SignalWatch::HeldBack placing(environment.signalWatch);
    const std::string placedAs = file ? placeCsvFile(file, csvFile, loggedIn, crawled.complete(), lines) : "";
    placing.runDone();
    if (!crawled.complete()) lines(skippedLine(crawled, placedAs));
}

}  // namespace kavri
