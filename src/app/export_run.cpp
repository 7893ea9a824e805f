// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <cstring>
#include <optional>

#include "common/list_type.h"
#include "export/csv_writer.h"
#include "export/export_file.h"
#include "export/workbook.h"
#include "shop/login.h"
#include "shop/order_crawl.h"

namespace kavri {

namespace {

// The workbook's sheet, named for the mode.
std::string_view sheetNameFor(std::string_view listType) {
    return listType == kListTypeOpen ? "Nur offene Artikel" : "Alle bestellte Artikel";
}

// Puts the run's file under its name, as ExportFile::placingFor says, and names what happened. Gives
// the name the file is under now, empty when it is under none.
std::string placeCsvFile(ExportFile& file, const CsvWriter& writer, bool loggedIn, bool complete,
                         const LineSink& lines) {
    const int writeError = writer.failed() ? writer.error() : file.sync();
    const ExportFile::Placed placed = file.place(ExportFile::placingFor(writeError == 0, loggedIn, complete));
    if (writeError != 0) {
        lines("Fehler beim Schreiben der CSV-Datei: " + std::string(std::strerror(writeError)) + "; " +
              (placed == ExportFile::Placed::KeptEarlier ? "die neue Datei ist unvollständig und wurde verworfen."
                                                         : file.name() + " ist unvollständig."));
    }
    switch (placed) {
        case ExportFile::Placed::Replaced: return file.name();
        case ExportFile::Placed::Beside:
            lines("Die bisherige Datei " + file.name() + " bleibt unverändert.");
            return incompleteFileName(file.name());
        case ExportFile::Placed::KeptEarlier:
            lines("Die bisherige Datei " + file.name() + " bleibt unverändert.");
            return {};
        case ExportFile::Placed::Failed:
            lines("Die CSV-Datei konnte nicht unter " + file.name() + " abgelegt werden (" + file.error() +
                  "): Der neue Export ist verloren; eine bisherige Datei bleibt unverändert.");
            return {};
    }
    return {};
}

// Writes the workbook through to the disk; the reason when it could not, else empty.
std::string finishWorkbook(ExportFile& file, Workbook& workbook) {
    std::string error = workbook.close();
    if (error.empty()) {
        if (const int syncError = file.sync(); syncError != 0) error = std::strerror(syncError);
    }
    return error;
}

// Puts the workbook where its CSV file goes, by the same rules. One that could not be written or
// put in place is dropped with one line, and changes nothing for the CSV file.
void placeWorkbook(ExportFile& file, std::string error, bool loggedIn, bool complete, const LineSink& lines) {
    if (error.empty()) {
        if (file.place(ExportFile::placingFor(true, loggedIn, complete)) != ExportFile::Placed::Failed) return;
        error = file.error();
    }
    lines("Fehler beim Schreiben der Tabelle: " + error);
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
    const std::string csvName = csvFileName(environment.clock(), listType);
    ExportFile file(csvName);
    // The workbook follows its CSV file: where that cannot be made, there is none either.
    std::optional<ExportFile> book;
    if (file) book.emplace(workbookFileName(csvName));
    if (file) {
        creating.endRunWith({file.temporaryName(), book->temporaryName()},
                            "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; "
                            "eine bisherige " +
                                file.name() + " bleibt unverändert.");
    } else {
        creating.endRunWith({}, "Export abgebrochen.");
    }
    creating.release();
    if (!file) lines("Fehler beim Erstellen der CSV-Datei: " + file.error());
    std::optional<Workbook> workbook;
    if (book && *book) {
        workbook.emplace(book->pathForWriting(), std::string(sheetNameFor(listType)));
    } else if (book) {
        lines("Fehler beim Schreiben der Tabelle: " + book->error());
    }

    CsvWriter csvFile(file.fd());
    const auto write = [&](const CsvFields& record) {
        csvFile.write(record);
        if (workbook) workbook->write(record);
    };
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
    csvFile.flush();
    if (workbook && workbook->cutCells() > 0) {
        lines("Hinweis: " + std::to_string(workbook->cutCells()) +
              " Felder sind länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die "
              "CSV-Datei enthält sie ganz.");
    }
    const std::string workbookError = workbook ? finishWorkbook(*book, *workbook) : "";

    // Both files are put in place in one step, which no signal splits.
    SignalWatch::HeldBack placing(environment.signalWatch);
    if (workbook) placeWorkbook(*book, workbookError, loggedIn, crawled.complete(), lines);
    const std::string placedAs = file ? placeCsvFile(file, csvFile, loggedIn, crawled.complete(), lines) : "";
    placing.runDone();
    if (!crawled.complete()) lines(skippedLine(crawled, placedAs));
}

}  // namespace kavri
