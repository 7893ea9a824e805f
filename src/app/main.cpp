// SPDX-License-Identifier: MIT
#include "app/export_run.h"
#include "common/console.h"
#include "common/date.h"
#include "settings/settings_window.h"

int main() {
    // The shop's pages are read in child processes that start from a copy of this one: it is made
    // now, while the process has no thread and holds no secret.
    kavri::PageWorker pageWorker;
    if (!kavri::hasDisplay()) {
        kavri::standardOutput()("Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.");
        return 1;
    }
    const kavri::Clock clock = kavri::localToday;
    const kavri::RunInputs inputs = kavri::configmenu(kavri::yearLabels(clock().year), clock);
    kavri::runExport(inputs, pageWorker);
    return 0;
}
