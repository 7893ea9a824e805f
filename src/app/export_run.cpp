// SPDX-License-Identifier: MIT
#include "app/export_run.h"

#include "app/run_state.h"
#include "common/console.h"
#include "common/local_date.h"
#include "export/csv_file.h"
#include "shop/login.h"
#include "shop/order_list.h"

namespace kavri {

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

    CreatedFile created = createCsvFile(csvFileName(localToday(), listType));
    if (!created) say("Fehler beim Erstellen der CSV-Datei: " + created.error + "\n");

    csvFile = std::make_unique<CsvWriter>(created.file.get());
    // Every way out of the run flushes the writer first and closes the file after it.
    struct FlushThenClose {
        UniqueFd& file;
        ~FlushThenClose() {
            csvFile->flush();
            file.close();
        }
    } finish{created.file};

    csvFile->write(kCsvHeader);

    if (!login(*client, username, password)) return;
    fetchOrders(*client, pageWorker, *csvFile, untilYear, listType);
}

}  // namespace kavri
