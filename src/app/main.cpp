// SPDX-License-Identifier: MIT
#include <sys/prctl.h>

#include <filesystem>

#include "app/export_run.h"
#include "common/console.h"
#include "common/date.h"
#include "settings_ui/settings_window.h"

namespace {

// The page reader lies where the build put it beside this program, installed or not.
std::string pageReaderProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / KAVRI_READER_FROM_PROGRAM).lexically_normal();
}

}  // namespace

int main() {
    // This process will hold the password: no core dump of it, and no other process of the user may
    // trace it, a page worker without its system-call filter included.
    ::prctl(PR_SET_DUMPABLE, 0);
    // The shop's pages are read by workers that a spawner starts; the spawner is a copy of this
    // process, made now, while the process has no thread and holds no secret.
    kavri::PageWorker pageWorker(pageReaderProgram());
    const kavri::LineSink console = kavri::standardOutput();
    if (!kavri::hasDisplay()) {
        console("Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.");
        return 1;
    }
    if (!pageWorker.startError().empty()) {
        console("Das Leseprogramm für die Seiten des Shops fehlt (" + pageWorker.startError() +
                "): kavri-orders ist unvollständig installiert.");
        return 1;
    }
    const kavri::Clock clock = kavri::localToday;
    const kavri::RunInputs inputs = kavri::configmenu(kavri::yearLabels(clock().year), clock);
    kavri::runExport(inputs, pageWorker);
    return 0;
}
