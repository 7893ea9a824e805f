// SPDX-License-Identifier: MIT
#include "app/run_words.h"

#include "common/console.h"
#include "shop/shop_error.h"

namespace kavri {

namespace {

// "2,5 s", with the German decimal comma whatever the locale.
std::string seconds(std::chrono::milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
}

// The system's own words for an error number: the one place that asks for them (strerror).
std::string systemWords(const std::error_code& code) { return code.message(); }

// "1 Feld ist", "3 Felder sind": a count with the words that go with it.
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What the table holds of the records when the sheet was full, in the rows the dealer sees.
std::string sheetFullLine(const RunOutcome& outcome) {
    const std::string rest = outcome.leftOut == 1
                                 ? "der letzte Datensatz steht"
                                 : "die letzten " + std::to_string(outcome.leftOut) + " Datensätze stehen";
    if (outcome.full == Workbook::Full::Rows) {
        return "Hinweis: Die Tabelle fasst nicht mehr als 1048576 Zeilen; " + rest + " nur in der CSV-Datei.";
    }
    const std::string held = outcome.recordsHeld == 1
                                 ? "den ersten Datensatz"
                                 : "die ersten " + std::to_string(outcome.recordsHeld) + " Datensätze";
    return "Hinweis: Mehr Text fasst die Tabelle nicht: Sie hält " + held + "; " + rest + " nur in der CSV-Datei.";
}

// Why the table is not where its CSV file went, and what stands under its name instead.
std::string tableErrorLine(const RunOutcome& outcome) {
    std::string line = "Fehler beim Schreiben der Tabelle: " + reasonText(outcome.tableError);
    const std::string& name = outcome.tableTarget;
    switch (outcome.atTableTarget.kind) {
        case NameEntry::Kind::None: break;
        case NameEntry::Kind::File:
            return line + "; die Tabelle " + name + " daneben stammt von einem früheren Export, nicht von diesem.";
        case NameEntry::Kind::Folder: return line + "; " + name + " ist ein Ordner, keine Tabelle.";
        case NameEntry::Kind::Other: return line + "; " + name + " daneben ist keine Tabelle dieses Exports.";
    }
    return line;
}

}  // namespace

std::string reasonText(const Error& error) {
    const std::string reason = error.isSystemError() ? systemWords(error.code()) : "";
    if (reason.empty()) return error.words();
    return error.words().empty() ? reason : error.words() + ": " + reason;
}

std::string loginFailureLine(const Error& error) {
    if (error.code().category() != shopCategory()) return "Login Fehler: " + reasonText(error);
    switch (static_cast<ShopError>(error.code().value())) {
        case ShopError::LoginRefused: return "Login fehlgeschlagen: falsche Anmeldedaten";
        case ShopError::CheckNoAnswer: return "Fehler beim Testaufruf: " + error.words();
        case ShopError::CheckStatus: return "Fehler: Seite konnte nicht geladen werden (Status " + error.words() + ")";
        case ShopError::CheckShowsLoginForm: return "Login fehlgeschlagen: weiterhin Login-Formular sichtbar";
        default: break;
    }
    return "Login Fehler: " + error.words();
}

std::string refusalText(const Refusal& refusal) {
    switch (refusal.code) {
        case Refusal::Code::TooMuchTime:
            return "Lesen dauerte zu lange (mehr als " + seconds(refusal.time) + " Rechenzeit)";
        case Refusal::Code::TooMuchMemory:
            return "Seite zu groß: Lesen braucht mehr als " + std::to_string(refusal.bytes >> 20) + " MiB Speicher";
        case Refusal::Code::TooMuchOutput:
            return "Seite ergibt zu viele Daten (mehr als " + std::to_string(refusal.bytes) + " Bytes)";
        case Refusal::Code::Crashed:
            return "Seite nicht lesbar: Leseprozess abgestürzt (Signal " + std::to_string(refusal.signal) + ")";
        case Refusal::Code::Ended:
            return "Seite nicht lesbar: Leseprozess beendet (Status " + std::to_string(refusal.exitStatus) + ")";
        case Refusal::Code::BadReply: return "Seite nicht lesbar: ungültige Antwort des Leseprozesses";
        case Refusal::Code::Stalled:
            return "Leseprozess kommt nicht voran (" + seconds(refusal.time) + " ohne Rechenzeit und ohne Antwort)";
        case Refusal::Code::NoWorker:
            return "Seite nicht gelesen: Leseprozess lässt sich nicht starten (" + systemWords(refusal.error) + ")";
        case Refusal::Code::NoSpawner: return "Seite nicht gelesen: kein Leseprozess";
        case Refusal::Code::NotReady: return "Seite nicht gelesen: Leseprozess meldet sich nicht";
        case Refusal::Code::PageTooLarge: return "Seite zu groß (" + std::to_string(refusal.bytes) + " Bytes)";
    }
    return "Seite nicht gelesen";
}

std::string skipText(const PageSkip& skip) {
    switch (skip.why) {
        case PageSkip::Why::Refused: return refusalText(skip.refusal);
        case PageSkip::Why::BadRows: return refusalText(Refusal::badReply());
        case PageSkip::Why::ErrorPage:
            return "Der Shop antwortet mit einer Fehlerseite (Status " + std::to_string(skip.status) + ")";
        case PageSkip::Why::TooLarge: return "Seite zu groß (mehr als " + std::to_string(skip.bytes) + " Bytes)";
        case PageSkip::Why::TooManyRecords: return refusalText(Refusal::tooMuchOutput(skip.bytes));
    }
    return "Seite nicht gelesen";
}

std::string skipLine(const CrawlPage& page, const PageSkip& skip) {
    const std::string which =
        page.listPage ? "Bestellliste Seite " + std::to_string(*page.listPage) : "Auftrag " + shopText(page.orderNr);
    return which + " übersprungen: " + skipText(skip);
}

std::vector<std::string> outcomeLines(const RunOutcome& outcome, const DayNames& names) {
    std::vector<std::string> lines;
    if (outcome.cutCells > 0) {
        const bool one = outcome.cutCells == 1;
        lines.push_back("Hinweis: " + counted(outcome.cutCells, "Feld ist", "Felder sind") +
                        " länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die CSV-Datei "
                        "enthält " +
                        (one ? "es" : "sie") + " ganz.");
    }
    if (outcome.leftOut > 0) lines.push_back(sheetFullLine(outcome));
    if (outcome.csvWriteError) {
        std::string line = "Fehler beim Schreiben der CSV-Datei: " + reasonText(outcome.csvWriteError) + "; ";
        if (outcome.csvPlacedAs.empty()) {
            line += "die neue Datei ist unvollständig und wurde verworfen.";
        } else {
            line += outcome.csvPlacedAs + " ist unvollständig";
            line += outcome.tablePlacedAs.empty()
                        ? "."
                        : ", die Tabelle " + outcome.tablePlacedAs + " daneben enthält alle gelesenen Datensätze.";
        }
        lines.push_back(line);
    }
    if (outcome.csvLost) {
        lines.push_back(
            "Die CSV-Datei konnte nicht unter " + namesOf(names, outcome.where).csv + " abgelegt werden (" +
            reasonText(outcome.csvLost) +
            "): Der neue Export ist verloren, mit seiner Tabelle; eine bisherige Datei bleibt unverändert.");
    }
    if (outcome.kept.size() == 1) lines.push_back("Die bisherige Datei " + outcome.kept[0] + " bleibt unverändert.");
    if (outcome.kept.size() == 2) {
        lines.push_back("Die bisherigen Dateien " + outcome.kept[0] + " und " + outcome.kept[1] +
                        " bleiben unverändert.");
    }
    if (outcome.tableError) lines.push_back(tableErrorLine(outcome));
    for (const SplitPair& split : outcome.splitPairs) {
        lines.push_back("Achtung: Ein früherer Export wurde beim Ablegen abgebrochen: " + split.older +
                        " ist älter als " + split.newer + " daneben.");
    }
    return lines;
}

std::string stoppedLine(const DayNames& names, bool created, bool withTable) {
    if (!created) return "Export abgebrochen.";
    if (!withTable) {
        return "Export abgebrochen: Die angefangene CSV-Datei wurde gelöscht; eine bisherige " + names.day.csv +
               " bleibt unverändert.";
    }
    return "Export abgebrochen: Die angefangene CSV-Datei und ihre Tabelle wurden gelöscht; bisherige Dateien " +
           names.day.csv + " und " + names.day.table + " bleiben unverändert.";
}

std::string incompleteLine(const CrawlSummary& crawled, const RunOutcome& outcome) {
    std::string skipped;
    if (crawled.skippedListPages > 0) {
        skipped = counted(static_cast<std::size_t>(crawled.skippedListPages), "Seite der Bestellliste",
                          "Seiten der Bestellliste");
    }
    if (crawled.skippedOrders > 0) {
        if (!skipped.empty()) skipped += " und ";
        skipped += counted(static_cast<std::size_t>(crawled.skippedOrders), "Auftrag", "Aufträge");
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

std::string startFailureText(const WorkerStartFailure& failure, const std::string& reader) {
    using Step = WorkerStartFailure::Step;
    switch (failure.step) {
        case Step::OpenReader: return reader + " lässt sich nicht öffnen: " + systemWords(failure.error);
        case Step::StartSpawner:
            return "der Prozess, der es startet, lässt sich nicht anlegen: " + systemWords(failure.error);
        case Step::StartReader:
            if (!failure.error) return reader + " lässt sich nicht ausführen: der Prozess, der es startet, fehlt";
            return reader + " lässt sich nicht ausführen: " + systemWords(failure.error);
        case Step::ReaderNotReady: return reader + " meldet sich nicht bereit";
    }
    return reader;
}

}  // namespace kavri
