// SPDX-License-Identifier: MIT
#include <filesystem>
#include <optional>

#include "app/application.h"
#include "app/export_run.h"
#include "app/launcher_report.h"
#include "app/program_start.h"
#include "app/start_words.h"
#include "common/console.h"
#include "common/date.h"
#include "common/heap.h"

namespace {

// The page reader lies where the build put it beside this program, installed or not; nothing when
// the program cannot tell where it lies itself.
std::optional<std::string> pageReaderProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return std::nullopt;
    return (self.parent_path() / KAVRI_READER_FROM_PROGRAM).lexically_normal();
}

}  // namespace

int main() {
    kavri::keepHeapSlack();
    // Taken first, so that no process the program starts inherits it.
    const kavri::UniqueFd launcherReport = kavri::takeLauncherReport();
    const kavri::LineSink console = kavri::standardOutput();
    const std::optional<std::string> reader = pageReaderProgram();
    if (!reader) {
        console(kavri::unknownPlaceLine());
        return 1;
    }
    // The shop's pages are read by workers that a spawner starts; the spawner is a copy of this
    // process, made now, while the process has no thread and holds no secret. It starts the first
    // worker at once, so that a reader that cannot run is known before the window opens.
    kavri::ProgramStart program(*reader);
    if (!kavri::hasDisplay()) {
        console(kavri::noDisplayLine());
        return 1;
    }
    if (const auto& failure = program.pageWorker().startFailure()) {
        console(kavri::readerFailureLine(*failure, *reader));
        return 1;
    }
    const kavri::Clock clock = kavri::localToday;
    const kavri::RunInputs inputs = kavri::configmenu(kavri::yearLabels(clock().year), clock, program.signalWatch());
    kavri::RunEnvironment environment;
    environment.tablePlaced = [&](std::string_view table) { kavri::reportPlacedTable(launcherReport, table); };
    kavri::exportAfterWindow(inputs, program.pageWorker(), program.signalWatch(), std::move(environment));
    return 0;
}
