// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <optional>

#include "common/list_type.h"
#include "export/run_output.h"
#include "shop/login.h"
#include "shop/order_crawl.h"

namespace kavri {

namespace {

// The workbook's sheet, named for the mode.
std::string_view sheetNameFor(std::string_view listType) {
    return listType == kListTypeOpen ? "Nur offene Artikel" : "Alle bestellte Artikel";
}

// The lines that say what became of the run's two files, and the table's limits where it went.
void sayOutcome(const RunOutcome& outcome, const std::string& csvName, const LineSink& lines) {
    if (outcome.cutCells > 0) {
        lines("Hinweis: " + std::to_string(outcome.cutCells) +
              " Felder sind länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die "
              "CSV-Datei enthält sie ganz.");
    }
    if (outcome.leftOut > 0) {
        lines("Hinweis: Die Tabelle fasst nicht mehr als " +
              std::string(outcome.full == Workbook::Full::Rows ? "1048576 Zeilen" : "4 GB Text") + "; die letzten " +
              std::to_string(outcome.leftOut) + " Datensätze stehen nur in der CSV-Datei.");
    }
    if (outcome.csvWriteError) {
        std::string line = "Fehler beim Schreiben der CSV-Datei: " + outcome.csvWriteError.message() + "; ";
        if (outcome.csvPlacedAs.empty()) {
            line += "die neue Datei ist unvollständig und wurde verworfen.";
        } else {
            line += outcome.csvPlacedAs + " ist unvollständig";
            line += outcome.tablePlacedAs.empty()
                        ? "."
                        : ", die Tabelle " + outcome.tablePlacedAs + " daneben enthält alle gelesenen Datensätze.";
        }
        lines(line);
    }
    switch (outcome.csv) {
        case ExportFile::Placed::Replaced: break;
        case ExportFile::Placed::Beside:
        case ExportFile::Placed::KeptEarlier: lines("Die bisherige Datei " + csvName + " bleibt unverändert."); break;
        case ExportFile::Placed::Failed:
            lines("Die CSV-Datei konnte nicht unter " + csvName + " abgelegt werden (" + outcome.csvLostReason +
                  "): Der neue Export ist verloren, mit seiner Tabelle; eine bisherige Datei bleibt unverändert.");
            break;
    }
    if (!outcome.tableError.empty()) {
        lines("Fehler beim Schreiben der Tabelle: " + outcome.tableError +
              (outcome.earlierTable.empty() ? ""
                                            : "; die Tabelle " + outcome.earlierTable +
                                                  " daneben stammt von einem früheren Export, nicht von diesem."));
    }
}

// The run's last line, when it could not read everything it was shown; it names the files that
// hold what was read.
std::string skippedLine(const CrawlSummary& crawled, const RunOutcome& outcome) {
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
    std::string files = "die CSV-Datei ist";
    if (!outcome.tablePlacedAs.empty()) {
        files = "die CSV-Datei " + outcome.csvPlacedAs + " und ihre Tabelle " + outcome.tablePlacedAs + " sind";
    } else if (!outcome.csvPlacedAs.empty()) {
        files = "die CSV-Datei " + outcome.csvPlacedAs + " ist";
    }
    return "Achtung: " + lost + skipped + " übersprungen" + unasked + " – " + files + " unvollständig.";
}

}  // namespace

void exportAfterWindow(const RunInputs& inputs, PageWorker& pageWorker, SignalWatch& signalWatch,
                       RunEnvironment environment) {
    if (!inputs.submitted) return;
    beginRun(signalWatch);
    environment.signalWatch = &signalWatch;
    runExport(inputs, pageWorker, environment);
}

void beginRun(SignalWatch& signalWatch) { SignalWatch::HeldBack(&signalWatch).endRunWith({}, "Export abgebrochen."); }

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

    // The files and what a signal is to undo come in one step: no signal can come between them.
    SignalWatch::HeldBack creating(environment.signalWatch);
    RunOutput output(csvFileName(environment.clock(), listType), sheetNameFor(listType));
    if (output) {
        creating.endRunWith(output.hiddenFiles(),
                            "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; "
                            "eine bisherige " +
                                output.csvName() + " bleibt unverändert.");
    } else {
        creating.endRunWith({}, "Export abgebrochen.");
    }
    creating.release();
    if (!output) lines("Fehler beim Erstellen der CSV-Datei: " + output.creationError());

    const RecordSink write = [&output](const CsvFields& record) { output.write(record); };
    write(kCsvHeader);
    const bool loggedIn = login(client, lines, username, password);
    CrawlSummary crawled;
    if (loggedIn) {
        if (const std::optional<std::string>& refused = pageWorker.filterRefused()) {
            lines("Hinweis: Der Kernel lehnt den Systemaufruf-Filter für das Lesen der Seiten ab (" + *refused +
                  "); die übrigen Grenzen gelten.");
        }
        OrderCrawl crawl(client, pageWorker, write, lines, untilYear, listType == kListTypeOpen);
        crawled = crawl.fetchOrders();
    }
    output.close();

    // Both files are put in place in one step, which no signal splits.
    SignalWatch::HeldBack placing(environment.signalWatch);
    const RunOutcome outcome = output.place(loggedIn, crawled.complete());
    placing.runDone();
    if (output) sayOutcome(outcome, output.csvName(), lines);
    if (!crawled.complete()) lines(skippedLine(crawled, outcome));
}

}  // namespace kavri
