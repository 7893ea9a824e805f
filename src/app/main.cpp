// SPDX-License-Identifier: MIT
#include <sys/prctl.h>

#include <filesystem>
#include <optional>

#include "app/application.h"
#include "app/export_run.h"
#include "app/signal_watch.h"
#include "common/console.h"
#include "common/date.h"

namespace {

// The page reader lies where the build put it beside this program, installed or not; nothing when
// the program cannot tell where it lies itself.
std::optional<std::string> pageReaderProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return std::nullopt;
    return (self.parent_path() / KAVRI_READER_FROM_PROGRAM).lexically_normal();
}

// Why the page reader at `reader` cannot be started, for the line that stops the program: in the
// words of the system's own errors, which it quotes.
std::string startFailureText(const kavri::WorkerStartFailure& failure, const std::string& reader) {
    using Step = kavri::WorkerStartFailure::Step;
    switch (failure.step) {
        case Step::OpenReader: return "open " + reader + ": " + failure.error.message();
        case Step::StartSpawner: return failure.error.message();
        case Step::StartReader:
            return "cannot start " + reader + ": " + (failure.error ? failure.error.message() : "the spawner has gone");
        case Step::ReaderNotReady: return reader + " did not say that it was ready";
    }
    return {};
}

}  // namespace

int main() {
    // This process will hold the password: no core dump of it, and no other process of the user may
    // trace it, a page worker without its system-call filter included.
    ::prctl(PR_SET_DUMPABLE, 0);
    const kavri::LineSink console = kavri::standardOutput();
    const std::optional<std::string> reader = pageReaderProgram();
    if (!reader) {
        console(
            "kavri-orders kann nicht feststellen, wo es installiert ist (/proc/self/exe ist nicht lesbar), und "
            "findet so sein Leseprogramm nicht.");
        return 1;
    }
    // The shop's pages are read by workers that a spawner starts; the spawner is a copy of this
    // process, made now, while the process has no thread and holds no secret. It starts the first
    // worker at once, so that a reader that cannot run is known before the window opens.
    kavri::PageWorker pageWorker(*reader);
    // Before any other thread: Qt's and GLib's threads must hold the signals back as well.
    kavri::SignalWatch signalWatch;
    if (!kavri::hasDisplay()) {
        console("Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.");
        return 1;
    }
    if (const auto& failure = pageWorker.startFailure()) {
        console("Das Leseprogramm für die Seiten des Shops lässt sich nicht starten (" +
                startFailureText(*failure, *reader) + "): kavri-orders ist unvollständig installiert.");
        return 1;
    }
    const kavri::Clock clock = kavri::localToday;
    const kavri::RunInputs inputs = kavri::configmenu(kavri::yearLabels(clock().year), clock, signalWatch);
    kavri::exportAfterWindow(inputs, pageWorker, signalWatch);
    return 0;
}
