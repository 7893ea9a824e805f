// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include <cstring>

#include "app/interrupt_guard.h"
#include "app/run_state.h"
#include "common/console.h"
#include "common/local_date.h"
#include "export/csv_file.h"
#include "shop/login.h"
#include "shop/order_list.h"

namespace kavri {

namespace {

// Puts the run's file under its name: over an earlier file after a run that read the shop and wrote
// everything; after a refused login or a write error only where there is no earlier file.
void placeCsvFile(CsvFile& file, const CsvWriter& writer, bool loggedIn) {
    const int writeError = writer.failed() ? writer.error() : file.sync();
    const bool complete = loggedIn && writeError == 0;
    const CsvFile::Placed placed = complete ? file.replace() : file.placeUnlessTaken();
    if (writeError != 0) {
        say("Fehler beim Schreiben der CSV-Datei: " + std::string(std::strerror(writeError)) + "; " +
            (placed == CsvFile::Placed::KeptEarlier ? "die neue Datei ist unvollständig und wurde verworfen."
                                                    : file.name() + " ist unvollständig.") +
            "\n");
    }
    if (placed == CsvFile::Placed::KeptEarlier) say("Die bisherige Datei " + file.name() + " bleibt unverändert.\n");
    if (placed == CsvFile::Placed::Failed) {
        say("Die CSV-Datei konnte nicht unter " + file.name() + " abgelegt werden (" + file.error() + "); sie liegt unter " +
            file.temporaryName() + ".\n");
    }
}

}  // namespace

void runExport(const RunInputs& inputs, PageWorker& pageWorker) {
    if (!inputs.submitted) return;
    say("Benutzer: " + inputs.username + "\n");
    say("Modus:    " + inputs.listType + "\n");
    say("Ab:       " + std::to_string(untilYear) + "\n");
    if (!inputs.username.empty() && !inputs.password.empty()) getdata(inputs.username, inputs.password, pageWorker);
}

void getdata(const std::string& username, const std::string& password, PageWorker& pageWorker,
             const SessionOptions& shop) {
    client = std::make_unique<Session>(shop);

    InterruptGuard interrupt;  // before the file exists, so that no signal can leave it behind
    CsvFile file(csvFileName(localToday(), listType));
    if (file) {
        interrupt.arm(file.temporaryName(), file.name());
    } else {
        say("Fehler beim Erstellen der CSV-Datei: " + file.error() + "\n");
    }

    csvFile = std::make_unique<CsvWriter>(file.fd());
    csvFile->write(kCsvHeader);
    const bool loggedIn = login(*client, username, password);
    if (loggedIn) fetchOrders(*client, pageWorker, *csvFile, untilYear, listType);
    csvFile->flush();

    if (!file) return;
    interrupt.holdBack();
    placeCsvFile(file, *csvFile, loggedIn);
}

}  // namespace kavri
