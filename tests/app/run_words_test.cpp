// SPDX-License-Identifier: MIT
// The run's words for the values the rooms give: every refusal of the worker, why the reader
// cannot start, and what became of the two files, in counts that read right and limits the dealer
// can see. The lines of skipped pages and logins, and those of whole runs, are read in the tests of
// the crawl, the login and the run.
#include "app/run_words.h"

#include "app/crawl_words.h"
#include "app/start_words.h"
#include "common/console.h"
#include "common/fd_io.h"
#include "page_worker/worker_error.h"
#include "table/table_error.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using namespace std::chrono_literals;

// Feeds hand-made values to the functions that word them and compares each result with the exact
// German line, byte for byte. The simpler tests keep a table of inputs beside their lines and loop
// over it; those on the placed files fill a RunOutcome and expect the full list of lines from
// outcomeLines, so an extra or misplaced line fails too. System reasons inside the lines are the C
// library's English texts. Text from the shop is cut at kShopTextShown bytes, with the uncut size
// named behind it.
TEST(RunWords, CutAShopTextThatNoRealOneIsAsLong) {
    const std::string longest(kShopTextShown, '7');
    EXPECT_EQ(shopText(longest), longest);
    // The number is the size of the whole text, not of the part dropped: 200 sevens and one 8 make
    // 201 bytes.
    EXPECT_EQ(shopText(longest + "8"), longest + "\xE2\x80\xA6 (gek\xC3\xBCrzt, 201 Bytes)");
    // The two bytes of the umlaut are bytes 200 and 201, so a cut at 200 would split it. The text
    // ends after the 199 letters instead, and the size is 199 + 2 + 1048576 = 1048777.
    const std::string umlauts = std::string(kShopTextShown - 1, 'a') + "\xC3\xBC" + std::string(1 << 20, 'b');
    EXPECT_EQ(shopText(umlauts), std::string(kShopTextShown - 1, 'a') + "\xE2\x80\xA6 (gek\xC3\xBCrzt, 1048777 Bytes)");
}

TEST(RunWords, SayWhyTheLoginFailed) {
    // The second argument of an Error is the detail that its line quotes: after a colon for the
    // two requests without an answer, in brackets as the status for CheckStatus. LoginRefused and
    // CheckShowsLoginForm carry none, and their lines are fixed.
    const std::pair<Error, std::string> cases[] = {
        {Error(ShopError::LoginRefused), "Login fehlgeschlagen: falsche Anmeldedaten"},
        {Error(ShopError::LoginNoAnswer, "Post \"https://shop/j_spring_security_check\": Could not resolve host"),
         "Login Fehler: Post \"https://shop/j_spring_security_check\": Could not resolve host"},
        {Error(ShopError::CheckNoAnswer, "Get \"https://shop/ItemListStart.action\": timed out"),
         "Fehler beim Testaufruf: Get \"https://shop/ItemListStart.action\": timed out"},
        {Error(ShopError::CheckStatus, "503"), "Fehler: Seite konnte nicht geladen werden (Status 503)"},
        {Error(ShopError::CheckShowsLoginForm), "Login fehlgeschlagen: weiterhin Login-Formular sichtbar"},
    };
    for (const auto& [error, line] : cases) EXPECT_EQ(loginFailureLine(error), line);
    EXPECT_EQ(loginLine("https://shop/j_spring_security_check"),
              "Versuche Login bei https://shop/j_spring_security_check...");
}

// The skip line and the session line must name a page alike, so both are tried with the same two
// pages.
TEST(RunWords, NameTheCrawlsPagesOneWayAndItsEnd) {
    // A page with a number is worded as a page of the order list, here "Seite 3 der Bestellliste".
    const CrawlPage listPage{3, {}};
    // Without a page number the order number names the page, giving "Auftrag A-1".
    const CrawlPage order{std::nullopt, "A-1"};
    // The order line with 300 sevens is expected through shopText itself, which ties it to the
    // same shortening without fixing that form a second time. The year 2025 given to
    // startReachedLine becomes its first of January.
    const std::pair<std::string, std::string> cases[] = {
        {listPageLine("https://shop/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=3"),
         "fetching https://shop/CustomerInfoOrdersTracking.action?paramTimeFrame=all&pageIndex=3"},
        {orderLine("A-1"), "Order Nummer: A-1"},
        {orderLine(std::string(300, '7')), "Order Nummer: " + shopText(std::string(300, '7'))},
        {skipLine(listPage, PageSkip::errorPage(503)),
         "Seite 3 der Bestellliste übersprungen: Der Shop antwortet mit einer Fehlerseite (Status 503)"},
        {skipLine(order, PageSkip::tooLarge(65536)), "Auftrag A-1 übersprungen: Seite zu groß (mehr als 65536 Bytes)"},
        {sessionEndedLine(listPage),
         "Sitzung beendet: Der Shop zeigt für Seite 3 der Bestellliste wieder das Login-Formular; der Export fragt "
         "nichts mehr ab."},
        {sessionEndedLine(order),
         "Sitzung beendet: Der Shop zeigt für Auftrag A-1 wieder das Login-Formular; der Export fragt nichts mehr ab."},
        {startReachedLine(2025), "01.01.2025 erreicht. Stoppe."},
        {listCutOffLine(20),
         "Bestellliste nach 20 Seiten abgeschnitten: ältere Bestellungen im Zeitraum fehlen möglicherweise."},
        {filterRefusedLine(Error::fromNumber(EINVAL)),
         "Hinweis: Der Kernel lehnt den Systemaufruf-Filter für das Lesen der Seiten ab (Invalid argument); die "
         "übrigen Grenzen gelten."},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(line, expected);
}

// The limit in each text comes from the refusal and not from a constant in the wording: 2500 ms
// reads as 2,5 s, 60000 ms keeps its zero as 60,0 s, and 512u << 20 bytes is divided back to 512
// MiB.
TEST(RunWords, SayWhyTheWorkerRefusedAPageInTheUnitsTheDealerReads) {
    // Times in seconds with a decimal comma, memory in MiB, and the system's reason.
    const std::pair<Refusal, std::string> cases[] = {
        {Refusal::tooMuchTime(2500ms), "Lesen dauerte zu lange (mehr als 2,5 s Rechenzeit)"},
        {Refusal::tooMuchMemory(512u << 20), "Seite zu groß: Lesen braucht mehr als 512 MiB Speicher"},
        {Refusal::stalled(60000ms), "Leseprozess kommt nicht voran (60,0 s ohne Rechenzeit und ohne Antwort)"},
        {Refusal::noWorker(Error::fromNumber(EAGAIN)),
         "Seite nicht gelesen: Leseprozess lässt sich nicht starten (Resource temporarily unavailable)"},
    };
    for (const auto& [refusal, text] : cases) EXPECT_EQ(refusalText(refusal), text);
}

TEST(RunWords, SayInGermanWhyTheReaderCannotStart) {
    using Step = WorkerStartFailure::Step;
    // The path is handed to startFailureText beside the failure, which holds only the step and the
    // error.
    const std::string reader = "/usr/libexec/kavri-orders/kavri-page-reader";
    // StartReader appears twice because an empty error has a meaning of its own there: with EACCES
    // the system's reason follows, without an error the text says that the starting process is
    // gone. The StartSpawner text leaves the path out, since that step fails before the reader is
    // involved.
    const std::pair<WorkerStartFailure, std::string> cases[] = {
        {{Step::OpenReader, Error::fromNumber(ENOENT)}, reader + " lässt sich nicht öffnen: No such file or directory"},
        {{Step::StartSpawner, Error::fromNumber(EAGAIN)},
         "der Prozess, der es startet, lässt sich nicht anlegen: Resource temporarily unavailable"},
        {{Step::StartReader, Error::fromNumber(EACCES)}, reader + " lässt sich nicht ausführen: Permission denied"},
        {{Step::StartReader, {}}, reader + " lässt sich nicht ausführen: der Prozess, der es startet, fehlt"},
        {{Step::ReaderNotReady, {}}, reader + " meldet sich nicht bereit"},
    };
    for (const auto& [failure, text] : cases) EXPECT_EQ(startFailureText(failure, reader), text);
}

TEST(RunWords, CountWhatTheTableHoldsLessInRowsAndRecordsOneOrMany) {
    // One CSV name yields all names the tests need: a day pair and a beside pair, each with a csv
    // and a table.
    const DayNames names("kavri-orders-2026-12-31-alle.csv");
    struct Case {
        std::size_t cutCells;
        std::size_t leftOut;
        std::size_t held;
        // Tells which limit ended the table, and so picks the sentence: Rows names the row limit,
        // Bytes names how many records fit.
        TableOutcome::Full full;
        std::string line;
    };
    // Each count is tried at one and above one, because noun, verb and pronoun change with it: "1
    // Feld ist" and "es", but "2 Felder sind" and "sie". In the Rows cases the 1048575 records
    // held are one fewer than the 1048576 rows named, and the held count is not printed. In the
    // Bytes cases it is, as "die ersten 3998 Datensätze" or "den ersten Datensatz".
    const Case cases[] = {
        {1, 0, 9, TableOutcome::Full::No,
         "Hinweis: 1 Feld ist länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die "
         "CSV-Datei enthält es ganz."},
        {2, 0, 9, TableOutcome::Full::No,
         "Hinweis: 2 Felder sind länger, als eine Zelle der Tabelle fasst (32767 Zeichen), und dort gekürzt; die "
         "CSV-Datei enthält sie ganz."},
        {0, 1, 1048575, TableOutcome::Full::Rows,
         "Hinweis: Die Tabelle fasst nicht mehr als 1048576 Zeilen; der letzte Datensatz steht nur in der CSV-Datei."},
        {0, 7, 1048575, TableOutcome::Full::Rows,
         "Hinweis: Die Tabelle fasst nicht mehr als 1048576 Zeilen; die letzten 7 Datensätze stehen nur in der "
         "CSV-Datei."},
        {0, 12, 3998, TableOutcome::Full::Bytes,
         "Hinweis: Mehr Text fasst die Tabelle nicht: Sie hält die ersten 3998 Datensätze; die letzten 12 "
         "Datensätze stehen nur in der CSV-Datei."},
        {0, 1, 1, TableOutcome::Full::Bytes,
         "Hinweis: Mehr Text fasst die Tabelle nicht: Sie hält den ersten Datensatz; der letzte Datensatz steht nur "
         "in der CSV-Datei."},
    };
    for (const Case& c : cases) {
        // A fresh outcome for each case keeps the counts of one from adding a line to the next.
        RunOutcome outcome;
        outcome.placing.csvPlacedAs = names.day.csv;
        outcome.placing.tablePlacedAs = names.day.table;
        outcome.table.cutCells = c.cutCells;
        outcome.table.leftOut = c.leftOut;
        outcome.table.recordsHeld = c.held;
        outcome.table.full = c.full;
        EXPECT_EQ(outcomeLines(outcome, names), std::vector<std::string>{c.line});
    }
}

// Orders left off their own sheet are counted apart from records left out of the table. Only
// ordersHeld and ordersLeftOut are set here, so the single line must come from them. The two cases
// cross singular and plural: 14000 held with 1 left out, then 1 held with 7 left out.
TEST(RunWords, SayWhichOrdersTheOrdersSheetHolds) {
    const DayNames names("kavri-orders-2026-12-31-alle.csv");
    const std::tuple<std::size_t, std::size_t, std::string> cases[] = {
        {14000, 1,
         "Hinweis: Das Blatt Aufträge der Tabelle hält die ersten 14000 Aufträge; der letzte steht nur in den "
         "Positionen und den Monaten."},
        {1, 7,
         "Hinweis: Das Blatt Aufträge der Tabelle hält den ersten Auftrag; die letzten 7 stehen nur in den "
         "Positionen und den Monaten."},
    };
    for (const auto& [held, leftOut, line] : cases) {
        RunOutcome outcome;
        outcome.placing.tablePlacedAs = names.day.table;
        outcome.table.ordersHeld = held;
        outcome.table.ordersLeftOut = leftOut;
        EXPECT_EQ(outcomeLines(outcome, names), std::vector<std::string>{line});
    }
}

// When the table fails, a file already under its name could be taken for this export's. The line
// therefore gives the reason first and then says what stands there, unless the kind is None.
TEST(RunWords, NameWhatStandsWhereTheTableCouldNotGo) {
    const DayNames names("kavri-orders-2026-12-31-alle.csv");
    const std::string reason = "Fehler beim Schreiben der Tabelle: No space left on device";
    const std::pair<NameEntry::Kind, std::string> cases[] = {
        {NameEntry::Kind::None, reason},
        {NameEntry::Kind::File,
         reason + "; die Tabelle " + names.day.table + " daneben stammt von einem früheren Export, nicht von diesem."},
        {NameEntry::Kind::Folder, reason + "; " + names.day.table + " ist ein Ordner, keine Tabelle."},
        {NameEntry::Kind::Other, reason + "; " + names.day.table + " daneben ist keine Tabelle dieses Exports."},
    };
    for (const auto& [kind, line] : cases) {
        RunOutcome outcome;
        // No context is given with the number, so the reason is the bare system text behind the
        // fixed German words.
        outcome.table.error = Error::fromNumber(ENOSPC);
        outcome.placing.csvPlacedAs = names.day.csv;
        // tablePlacedAs stays unset because no table was placed; tableTarget still holds the name
        // the line must mention.
        outcome.placing.tableTarget = names.day.table;
        outcome.placing.atTableTarget = {kind, 0};
        EXPECT_EQ(outcomeLines(outcome, names), std::vector<std::string>{line});
    }
}

TEST(RunWords, NameTheFilesThatStayAndThePairsThatAreSplit) {
    const DayNames names("kavri-orders-2026-12-31-alle.csv");
    RunOutcome outcome;
    // One kept file takes the singular "Datei ... bleibt", two take the plural joined by "und".
    outcome.placing.kept = {names.day.table};
    EXPECT_EQ(outcomeLines(outcome, names),
              std::vector<std::string>{"Die bisherige Datei " + names.day.table + " bleibt unverändert."});
    // The same outcome is used again, so this assignment replaces the earlier list; appending
    // would name the table twice.
    outcome.placing.kept = {names.day.csv, names.day.table};
    // The flag tells the two kinds of split pair apart: false words the table as older than the
    // CSV file, true as missing beside it. The pairs are reported in list order, after the line on
    // the kept files.
    outcome.placing.splitPairs = {{names.day.csv, names.day.table, false}, {names.day.csv, names.day.table, true}};
    // The brackets around the expected vector are needed: the preprocessor does not group by
    // braces, and would take the commas between the strings as separators of macro arguments.
    EXPECT_EQ(outcomeLines(outcome, names),
              (std::vector<std::string>{
                  "Die bisherigen Dateien " + names.day.csv + " und " + names.day.table + " bleiben unverändert.",
                  "Achtung: Ein früherer Export wurde beim Ablegen abgebrochen: " + names.day.table +
                      " ist älter als " + names.day.csv + " daneben.",
                  "Achtung: Ein früherer Export wurde beim Ablegen abgebrochen: " + names.day.table + " fehlt neben " +
                      names.day.csv + "."}));
}

TEST(RunWords, SayWhereThePlacingWasNotAsItShouldBe) {
    const DayNames names("kavri-orders-2026-12-31-alle.csv");
    // The base of the cases below: both files under the day's names. Each case copies it and
    // changes only what its own line is about.
    RunOutcome placed;
    placed.placing.csvPlacedAs = names.day.csv;
    placed.placing.tablePlacedAs = names.day.table;
    RunOutcome beside = placed;
    // The place, both placed names and the folder in the way belong together, as the line names
    // the folder and then the two files that were put beside it.
    beside.placing.where = PairPlace::Beside;
    beside.placing.csvPlacedAs = names.beside.csv;
    beside.placing.tablePlacedAs = names.beside.table;
    beside.placing.folderInTheWay = names.day.csv;
    RunOutcome mixed = placed;
    mixed.placing.mixedPair = true;
    RunOutcome unsynced = placed;
    // The text given with the number comes before the system's reason, so this reads "fsync .:
    // Input/output error" in the line.
    unsynced.placing.folderNotSynced = Error::fromNumber(EIO, "fsync .");
    unsynced.placing.leftBehind = {Error::fromNumber(EACCES, "unlink .kavri-orders-….csv.x")};
    // The unsynced case sets two things at once and so fixes their order: the warning about the
    // folder comes before the hint about the hidden file.
    const std::pair<RunOutcome, std::vector<std::string>> cases[] = {
        {beside,
         {"Achtung: " + names.day.csv + " ist ein Ordner; der Export liegt deshalb daneben: " + names.beside.csv +
          " und " + names.beside.table + "."}},
        {mixed,
         {"Achtung: Ein anderer Export hat zur selben Zeit hier abgelegt: " + names.day.csv + " und " +
          names.day.table + " stammen nicht aus demselben Export. Bitte noch einmal exportieren."}},
        {unsynced,
         {"Achtung: Der Ordner ließ sich nicht auf die Platte schreiben (fsync .: Input/output error): Nach einem "
          "Absturz fehlen dort vielleicht die neuen Dateien.",
          "Hinweis: Eine versteckte Datei dieses Exports ließ sich nicht löschen (unlink .kavri-orders-….csv.x: "
          "Permission denied)."}},
    };
    for (const auto& [outcome, lines] : cases) EXPECT_EQ(outcomeLines(outcome, names), lines);
}

TEST(RunWords, SayWhatChangedSinceTheEarlierExportInOneLastLine) {
    // Compared, with all counts left at their defaults: this must still give a line, saying that
    // nothing changed, unlike an outcome in which nothing was compared.
    ChangesOutcome some;
    some.compared = true;
    some.earlierDay = {2026, 12, 14};
    ChangesOutcome one = some;
    // Every count at one asks for each singular form, and for the order in which the parts are
    // listed.
    one.newOrders = one.delivered = one.cancelled = one.priceChanged = one.others = 1;
    // Cancelled and other changes keep their defaults, and the line must leave them out instead of
    // counting none.
    ChangesOutcome many = some;
    many.newOrders = 2;
    many.delivered = 5;
    many.priceChanged = 3;
    ChangesOutcome tooLarge;
    // The compared flag is not set here, yet a line is due: an earlier export too large to compare
    // is reported, not passed over.
    tooLarge.earlierTooLarge = true;
    tooLarge.earlierDay = {2026, 12, 14};
    // The bool says whether this export read everything; false adds the reservation "soweit dieser
    // Export lesen konnte". An empty optional stands for no line at all.
    const std::tuple<ChangesOutcome, bool, std::optional<std::string>> cases[] = {
        {ChangesOutcome{}, true, std::nullopt},  // nothing compared: no earlier export, or a refused login
        {some, true, "Seit dem Export vom 14.12.2026: keine Änderungen."},
        {one, true,
         "Seit dem Export vom 14.12.2026: 1 neuer Auftrag, 1 Position geliefert, 1 storniert, 1 Preis geändert, 1 "
         "weitere Änderung."},
        {many, true, "Seit dem Export vom 14.12.2026: 2 neue Aufträge, 5 Positionen geliefert, 3 Preise geändert."},
        {many, false,
         "Seit dem Export vom 14.12.2026, soweit dieser Export lesen konnte: 2 neue Aufträge, 5 Positionen geliefert, "
         "3 Preise geändert."},
        {tooLarge, true,
         "Hinweis: Der Export vom 14.12.2026 ist zu groß für einen Vergleich (mehr als 16 MiB); die Tabelle zeigt "
         "keine Änderungen."},
    };
    for (const auto& [changes, complete, line] : cases) EXPECT_EQ(changesLine(changes, complete), line);
}

TEST(RunWords, SayWhyTheExportFailedWhereNoSystemCallDid) {
    // Error takes codes of several enumerations as well as system numbers. The table, IO and
    // worker codes have German texts of their own; ENOSPC falls through to the system's text
    // behind its context.
    const std::pair<Error, std::string> cases[] = {
        {Error(TableError::CompressionFailed), "der Text der Tabelle ließ sich nicht komprimieren"},
        {Error(TableError::ArchiveTooLarge), "die Tabelle würde größer, als eine Tabellendatei fasst (4 GB)"},
        {Error(IoError::WroteNothing), "das Schreiben kommt nicht voran"},
        {Error(WorkerError::NoticeWithoutNumber), "das Leseprogramm nennt keinen Grund"},
        {Error::fromNumber(ENOSPC, "open x.csv"), "open x.csv: No space left on device"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(reasonText(error), text);
}

}  // namespace
}  // namespace kavri
