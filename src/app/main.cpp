// SPDX-License-Identifier: MIT
#include <cstdio>

#include "app/export_run.h"
#include "app/run_state.h"
#include "common/console.h"
#include "settings/settings_window.h"

int main() {
    // The shop's pages are read in child processes that start from a copy of this one: it is made
    // now, while the process has no thread and holds no secret.
    kavri::PageWorker pageWorker;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    kavri::init();
    if (!kavri::hasDisplay()) {
        kavri::say("Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.\n");
        return 1;
    }
    const kavri::RunInputs inputs =
        kavri::configmenu(kavri::thisYearStr, kavri::lastYearStr, kavri::untilYear, kavri::listType);
    kavri::runExport(inputs, pageWorker);
    return 0;
}
