// SPDX-License-Identifier: MIT
#include "app/run_words.h"

#include "common/ascii.h"
#include "common/console.h"
#include "common/date.h"
#include "common/fd_io.h"
#include "page_worker/worker_error.h"
#include "shop/shop_error.h"
#include "table/table_error.h"

namespace kavri {

namespace {

// The system's own words for an error number: the one place that asks for them (strerror).
std::string systemWords(const std::error_code& code) { return code.message(); }

// What the rooms' own codes say, where no system call failed.
std::string ownWords(const std::error_code& code) {
    // The comparison takes in the category as well as the number, so codes of different enums do
    // not match by chance. A code not listed here gives the empty string, which makes reasonText
    // fall back on the error's own words.
    if (code == TableError::CompressionFailed) return "der Text der Tabelle ließ sich nicht komprimieren";
    if (code == TableError::ArchiveTooLarge) return "die Tabelle würde größer, als eine Tabellendatei fasst (4 GB)";
    if (code == IoError::WroteNothing) return "das Schreiben kommt nicht voran";
    if (code == WorkerError::NoticeWithoutNumber) return "das Leseprogramm nennt keinen Grund";
    return {};
}

// "1 Feld ist", "3 Felder sind": a count with the words that go with it.
std::string counted(std::size_t count, const char* one, const char* many) {
    // Only exactly 1 takes `one`; 0 would take `many`. The callers leave a zero count out before
    // they get here.
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "die bisherige Datei X bleibt unverändert", "die bisherigen Dateien X und Y bleiben unverändert".
std::string keptFiles(const std::vector<std::string>& kept) {
    // `kept` must hold one or two names: with none there is no kept[0] to read, and a third would
    // go unsaid. Both callers test for the empty list first.
    if (kept.size() == 1) return "die bisherige Datei " + kept[0] + " bleibt unverändert";
    return "die bisherigen Dateien " + kept[0] + " und " + kept[1] + " bleiben unverändert";
}

// The text with its first letter, an ASCII one, in capitals.
std::string capitalized(std::string text) {
    // Changing the first byte is enough for keptFiles, whose text starts with the ASCII "die".
    if (!text.empty()) text[0] = asciiUpper(text[0]);
    return text;
}

// "X.csv und X.xlsx", or the CSV file alone: what the run placed.
std::string placedFiles(const RunOutcome& outcome) {
    // An empty `tablePlacedAs` means that the run placed no table. The CSV name is taken as it is,
    // so the caller checks first that there is one.
    return outcome.placing.tablePlacedAs.empty()
               ? outcome.placing.csvPlacedAs
               : outcome.placing.csvPlacedAs + " und " + outcome.placing.tablePlacedAs;
}

// What the table holds of the records when the sheet was full, in the rows the dealer sees.
std::string sheetFullLine(const RunOutcome& outcome) {
    // `leftOut` is above zero here, as tableHoldsLessLines checks. Noun and verb change together
    // for a single record, so the phrase is built whole and then shared by both sentences below.
    const std::string rest = outcome.table.leftOut == 1
                                 ? "der letzte Datensatz steht"
                                 : "die letzten " + std::to_string(outcome.table.leftOut) + " Datensätze stehen";
    // The row limit explains itself by its number. A sheet that is full of text has no such number
    // to name, so that sentence says how many records fit: with recordsHeld 900 and leftOut 100,
    // the first 900 are in the table and the last 100 only in the CSV file.
    if (outcome.table.full == TableOutcome::Full::Rows) {
        return "Hinweis: Die Tabelle fasst nicht mehr als 1048576 Zeilen; " + rest + " nur in der CSV-Datei.";
    }
    const std::string held = outcome.table.recordsHeld == 1
                                 ? "den ersten Datensatz"
                                 : "die ersten " + std::to_string(outcome.table.recordsHeld) + " Datensätze";
    return "Hinweis: Mehr Text fasst die Tabelle nicht: Sie hält " + held + "; " + rest + " nur in der CSV-Datei.";
}

// What the orders sheet holds of the orders when it was full.
std::string ordersFullLine(const RunOutcome& outcome) {
    // The line tells the dealer where the remaining orders still stand, so that they are not taken
    // for lost. With ordersHeld 500 and ordersLeftOut 1 it reads "die ersten 500 Aufträge; der
    // letzte steht nur in den Positionen und den Monaten".
    const std::string held = outcome.table.ordersHeld == 1
                                 ? "den ersten Auftrag"
                                 : "die ersten " + std::to_string(outcome.table.ordersHeld) + " Aufträge";
    const std::string rest = outcome.table.ordersLeftOut == 1
                                 ? "der letzte steht"
                                 : "die letzten " + std::to_string(outcome.table.ordersLeftOut) + " stehen";
    return "Hinweis: Das Blatt Aufträge der Tabelle hält " + held + "; " + rest +
           " nur in den Positionen und den Monaten.";
}

// Why the table is not where its CSV file went, and what stands under its name instead.
std::string tableErrorLine(const RunOutcome& outcome) {
    // The table's own reason where it was not whole, else the placing's.
    const Error& reason = outcome.table.error ? outcome.table.error : outcome.placing.tableLost;
    std::string line = "Fehler beim Schreiben der Tabelle: " + reasonText(reason);
    const std::string& name = outcome.placing.tableTarget;
    // What stands under the table's intended name decides the ending. A file there could be taken
    // for this run's table, so the dealer is told that it comes from an earlier export; with
    // nothing there, the reason is enough.
    switch (outcome.placing.atTableTarget.kind) {
        case NameEntry::Kind::None: break;
        case NameEntry::Kind::File:
            return line + "; die Tabelle " + name + " daneben stammt von einem früheren Export, nicht von diesem.";
        case NameEntry::Kind::Folder: return line + "; " + name + " ist ein Ordner, keine Tabelle.";
        case NameEntry::Kind::Other: return line + "; " + name + " daneben ist keine Tabelle dieses Exports.";
    }
    return line;
}

// What the table holds less than the CSV file, where the run placed one.
void tableHoldsLessLines(const RunOutcome& outcome, std::vector<std::string>& lines) {
    // Without a placed table these hints would describe a file that the dealer does not have. Why
    // it is missing is told by placingLines.
    if (outcome.placing.tablePlacedAs.empty()) return;
    if (outcome.table.cutCells > 0) {
        // The count steers both ends of the sentence: counted picks "Feld ist" or "Felder sind",
        // and `one` picks the pronoun that matches, "es" or "sie".
        const bool one = outcome.table.cutCells == 1;
        lines.push_back("Hinweis: " + counted(outcome.table.cutCells, "Feld ist", "Felder sind") +
                        " länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die CSV-Datei "
                        "enthält " +
                        (one ? "es" : "sie") + " ganz.");
    }
    if (outcome.table.leftOut > 0) lines.push_back(sheetFullLine(outcome));
    if (outcome.table.ordersLeftOut > 0) lines.push_back(ordersFullLine(outcome));
    const ChangesOutcome& changes = outcome.table.changes;
    if (changes.rowsLeftOut > 0) {
        // `rows` includes the rows left out, so the sheet holds the difference: with rows 120 and
        // rowsLeftOut 20, the line names the first 100 changes and says that the last 20 did not
        // fit.
        const std::string rest = changes.rowsLeftOut == 1
                                     ? "die letzte fasst es nicht"
                                     : "die letzten " + std::to_string(changes.rowsLeftOut) + " fasst es nicht";
        lines.push_back("Hinweis: Das Blatt Änderungen der Tabelle hält die ersten " +
                        std::to_string(changes.rows - changes.rowsLeftOut) + " Änderungen; " + rest + ".");
    }
}

// What became of the CSV file where it could not be written whole, or placed.
void csvFileLines(const RunOutcome& outcome, const DayNames& names, std::vector<std::string>& lines) {
    // The write error alone does not tell what became of the file. An empty `csvPlacedAs` means
    // that it was dropped; otherwise the incomplete file is named, and a table placed with it is
    // pointed out as the one that holds all the records read.
    if (outcome.csv) {
        std::string line = "Fehler beim Schreiben der CSV-Datei: " + reasonText(outcome.csv) + "; ";
        if (outcome.placing.csvPlacedAs.empty()) {
            line += "die neue Datei ist unvollständig und wurde verworfen.";
        } else {
            line += outcome.placing.csvPlacedAs + " ist unvollständig";
            line += outcome.placing.tablePlacedAs.empty() ? "."
                                                          : ", die Tabelle " + outcome.placing.tablePlacedAs +
                                                                " daneben enthält alle gelesenen Datensätze.";
        }
        lines.push_back(line);
    }
    // Independent of the write error above, so one run can give both lines. The name comes from
    // `where` through namesOf, the name the file was meant to get.
    if (outcome.placing.csvLost) {
        lines.push_back(
            "Die CSV-Datei konnte nicht unter " + namesOf(names, outcome.placing.where).csv + " abgelegt werden (" +
            reasonText(outcome.placing.csvLost) +
            "): Der neue Export ist verloren, mit seiner Tabelle; eine bisherige Datei bleibt unverändert.");
    }
}

// Where the pair went other than asked, what stayed, and what the folder did not do.
void placingLines(const RunOutcome& outcome, std::vector<std::string>& lines) {
    // Without a placed CSV file there is nothing beside the folder to name, so the line is left
    // out.
    if (!outcome.placing.folderInTheWay.empty() && !outcome.placing.csvPlacedAs.empty()) {
        lines.push_back("Achtung: " + outcome.placing.folderInTheWay +
                        " ist ein Ordner; der Export liegt deshalb daneben: " + placedFiles(outcome) + ".");
    }
    // keptFiles words its phrase for the middle of a sentence, as stoppedLine uses it. Here it
    // stands alone and needs the capital letter and the full stop.
    if (!outcome.placing.kept.empty()) lines.push_back(capitalized(keptFiles(outcome.placing.kept)) + ".");
    // A name in `tableTarget` is the sign that the table did not get there; it is empty when there
    // is nothing to explain.
    if (!outcome.placing.tableTarget.empty()) lines.push_back(tableErrorLine(outcome));
    if (outcome.placing.mixedPair) {
        lines.push_back(
            "Achtung: Ein anderer Export hat zur selben Zeit hier abgelegt: " + outcome.placing.csvPlacedAs + " und " +
            outcome.placing.tablePlacedAs + " stammen nicht aus demselben Export. Bitte noch einmal exportieren.");
    }
    // One line for each pair. `olderGone` tells a partner that is missing from one that is still
    // there but out of date. The run calls splitPairsNamed only after these lines are printed, so
    // the markers outlast the naming.
    for (const SplitPair& split : outcome.placing.splitPairs) {
        const std::string what = split.olderGone ? split.older + " fehlt neben " + split.newer
                                                 : split.older + " ist älter als " + split.newer + " daneben";
        lines.push_back("Achtung: Ein früherer Export wurde beim Ablegen abgebrochen: " + what + ".");
    }
    // What failed is the folder's way to the disk, so the line warns of a crash and does not call
    // the export lost.
    if (outcome.placing.folderNotSynced) {
        lines.push_back("Achtung: Der Ordner ließ sich nicht auf die Platte schreiben (" +
                        reasonText(outcome.placing.folderNotSynced) +
                        "): Nach einem Absturz fehlen dort vielleicht die neuen Dateien.");
    }
    for (const Error& left : outcome.placing.leftBehind) {
        lines.push_back("Hinweis: Eine versteckte Datei dieses Exports ließ sich nicht löschen (" + reasonText(left) +
                        ").");
    }
}

}  // namespace

// A system error gets the system's words, any other code those of ownWords. The error's own words
// go in front: "X" with the reason "Y" gives "X: Y". Where one of the two is empty, the other
// stands alone without the colon, and with both empty the result is empty.
std::string reasonText(const Error& error) {
    const std::string reason = error.isSystemError() ? systemWords(error.code()) : ownWords(error.code());
    if (reason.empty()) return error.words();
    return error.words().empty() ? reason : error.words() + ": " + reason;
}

// Cuts the text at the length that shownLength gives and returns it unchanged when that is all of
// it. The note gives the size of the whole text, not of the part cut off: 200 bytes shown of 5000
// end in "… (gekürzt, 5000 Bytes)".
std::string shopText(std::string_view text) {
    const std::size_t shown = shownLength(text);
    if (shown == text.size()) return std::string(text);
    return std::string(text.substr(0, shown)) + "… (gekürzt, " + std::to_string(text.size()) + " Bytes)";
}

// Each label is padded to ten characters, so that the values line up in a column. runExport prints
// these lines before it checks that name and password are filled in.
std::vector<std::string> summaryLines(const std::string& username, std::string_view listType, int64_t untilYear) {
    return {"Benutzer: " + username, "Modus:    " + std::string(listType), "Ab:       " + std::to_string(untilYear)};
}

std::string loginLine(std::string_view address) { return "Versuche Login bei " + std::string(address) + "..."; }

// The category is tested before the cast, because a code's number has a meaning only within its
// category: a number from another one could pass for a ShopError. Failures from elsewhere take
// their reason from reasonText; a shop error without a case of its own gets the general line at
// the end.
std::string loginFailureLine(const Error& error) {
    if (error.code().category() != shopCategory()) return "Login Fehler: " + reasonText(error);
    switch (static_cast<ShopError>(error.code().value())) {
        case ShopError::LoginRefused: return "Login fehlgeschlagen: falsche Anmeldedaten";
        // This case and the next need the error's words for their detail; for CheckStatus they go
        // into the brackets as the status.
        case ShopError::CheckNoAnswer: return "Fehler beim Testaufruf: " + error.words();
        case ShopError::CheckStatus: return "Fehler: Seite konnte nicht geladen werden (Status " + error.words() + ")";
        case ShopError::CheckShowsLoginForm: return "Login fehlgeschlagen: weiterhin Login-Formular sichtbar";
        default: break;
    }
    return "Login Fehler: " + error.words();
}

// Fixes the order of the lines: what the table lacks, then what went wrong with the CSV file, then
// where the files went. Each helper appends only what applies, so a run without any of this gives
// an empty list.
std::vector<std::string> outcomeLines(const RunOutcome& outcome, const DayNames& names) {
    std::vector<std::string> lines;
    tableHoldsLessLines(outcome, lines);
    csvFileLines(outcome, names, lines);
    placingLines(outcome, lines);
    return lines;
}

std::string creationFailureLine(const Error& error) {
    return "Fehler beim Erstellen der CSV-Datei: " + reasonText(error);
}

// For a run that has no files yet: beginRun uses it, and so does the overload below when the
// output could not be created.
std::string stoppedLine() { return "Export abgebrochen."; }

// getdata hands this to the signal watch as a function, not as a finished text, so the folder is
// looked at when the line is needed and not when the run starts.
std::string stoppedLine(const RunOutput& output) {
    if (!output) return stoppedLine();
    const DayNames& names = output.names();
    std::vector<std::string> standing;
    // Only a file counts as an earlier export; a folder of that name does not. At most two names
    // are collected, which is what keptFiles can word, and with none its clause is left out.
    for (const std::string& name : {names.day.csv, names.day.table}) {
        if (entryAt(name).isFile()) standing.push_back(name);
    }
    const std::string removed = output.hasTable() ? "Die angefangene CSV-Datei und ihre Tabelle wurden gelöscht"
                                                  : "Die angefangene CSV-Datei wurde gelöscht";
    return "Export abgebrochen: " + removed + (standing.empty() ? "" : "; " + keptFiles(standing)) + ".";
}

std::string waitingForTurnLine() {
    return "Ein anderer Export legt gerade in diesem Ordner ab: Dieser wartet, bis er fertig ist (Strg+C bricht ab).";
}

// Gives no line when there was nothing to compare. The size is asked about first, so an earlier
// export that was too large gets its hint whatever `compared` says. An incomplete run still
// reports its changes, but with the proviso that they reach only as far as it could read.
std::optional<std::string> changesLine(const ChangesOutcome& changes, bool runComplete) {
    const std::string day = dayLabel(changes.earlierDay);
    if (changes.earlierTooLarge) {
        // Shifting right by 20 bits divides by 1048576 and so turns bytes into whole MiB: 3145728
        // becomes 3.
        return "Hinweis: Der Export vom " + day + " ist zu groß für einen Vergleich (mehr als " +
               std::to_string(EarlierExport::kMaxBytes >> 20) + " MiB); die Tabelle zeigt keine Änderungen.";
    }
    if (!changes.compared) return std::nullopt;
    std::vector<std::string> parts;
    // Zero counts add nothing, so an empty list after the calls means that nothing changed. The
    // order of the calls is the order in the sentence: newOrders 2 and priceChanged 1 give "2 neue
    // Aufträge, 1 Preis geändert".
    const auto part = [&](std::size_t count, const char* one, const char* many) {
        if (count > 0) parts.push_back(counted(count, one, many));
    };
    part(changes.newOrders, "neuer Auftrag", "neue Aufträge");
    part(changes.delivered, "Position geliefert", "Positionen geliefert");
    part(changes.cancelled, "storniert", "storniert");
    part(changes.priceChanged, "Preis geändert", "Preise geändert");
    part(changes.others, "weitere Änderung", "weitere Änderungen");
    std::string line = "Seit dem Export vom " + day;
    if (!runComplete) line += ", soweit dieser Export lesen konnte";
    line += ": ";
    if (parts.empty()) return line + "keine Änderungen.";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? ", " : "") + parts[i];
    return line + ".";
}

// Called only for a crawl that was not complete. List pages and orders are counted apart and
// joined by "und" only when both occur: skippedListPages 1 and skippedOrders 3 give "1 Seite der
// Bestellliste und 3 Aufträge übersprungen".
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
    // A lost session frames the count from both sides: the cause goes before it, and after it the
    // remark that later pages were not asked for.
    const std::string lost = crawled.sessionLost ? "Der Shop hat die Sitzung beendet; " : "";
    const std::string unasked = crawled.sessionLost ? ", was danach kam, nicht abgefragt" : "";
    // This wording stays when the run placed neither file, as there is no name to give. Otherwise
    // the names go in, and the verb follows their number: "sind" for the pair, "ist" for the CSV
    // file alone.
    std::string files = "die CSV-Datei ist";
    if (!outcome.placing.tablePlacedAs.empty()) {
        files = "die CSV-Datei " + outcome.placing.csvPlacedAs + " und ihre Tabelle " + outcome.placing.tablePlacedAs +
                " sind";
    } else if (!outcome.placing.csvPlacedAs.empty()) {
        files = "die CSV-Datei " + outcome.placing.csvPlacedAs + " ist";
    }
    return "Achtung: " + lost + skipped + " übersprungen" + unasked + " – " + files + " unvollständig.";
}

}  // namespace kavri
