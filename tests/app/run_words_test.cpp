// SPDX-License-Identifier: MIT
// The run's words for the values the rooms give: every refusal of the worker, and why the reader
// cannot start. The lines of skipped pages, logins and the two files are read in the tests of the
// crawl, the login and the run.
#include "app/run_words.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using namespace std::chrono_literals;

TEST(RunWords, SayWhyTheWorkerRefusedAPage) {
    const std::pair<Refusal, std::string> cases[] = {
        {Refusal::tooMuchTime(2500ms), "Lesen dauerte zu lange (mehr als 2,5 s Rechenzeit)"},
        {Refusal::tooMuchMemory(512u << 20), "Seite zu groß: Lesen braucht mehr als 512 MiB Speicher"},
        {Refusal::tooMuchOutput(65536), "Seite ergibt zu viele Daten (mehr als 65536 Bytes)"},
        {Refusal::crashed(11), "Seite nicht lesbar: Leseprozess abgestürzt (Signal 11)"},
        {Refusal::ended(4), "Seite nicht lesbar: Leseprozess beendet (Status 4)"},
        {Refusal::badReply(), "Seite nicht lesbar: ungültige Antwort des Leseprozesses"},
        {Refusal::stalled(60000ms), "Leseprozess kommt nicht voran (60,0 s ohne Rechenzeit und ohne Antwort)"},
        {Refusal::noWorker(std::make_error_code(std::errc::resource_unavailable_try_again)),
         "Seite nicht gelesen: Leseprozess lässt sich nicht starten (Resource temporarily unavailable)"},
        {Refusal::noSpawner(), "Seite nicht gelesen: kein Leseprozess"},
        {Refusal::notReady(), "Seite nicht gelesen: Leseprozess meldet sich nicht"},
        {Refusal::pageTooLarge(5000000000), "Seite zu groß (5000000000 Bytes)"},
    };
    for (const auto& [refusal, text] : cases) EXPECT_EQ(refusalText(refusal), text);
}

TEST(RunWords, SayInGermanWhyTheReaderCannotStart) {
    using Step = WorkerStartFailure::Step;
    const std::string reader = "/usr/libexec/kavri-orders/kavri-page-reader";
    const std::pair<WorkerStartFailure, std::string> cases[] = {
        {{Step::OpenReader, std::make_error_code(std::errc::no_such_file_or_directory)},
         reader + " lässt sich nicht öffnen: No such file or directory"},
        {{Step::StartSpawner, std::make_error_code(std::errc::resource_unavailable_try_again)},
         "der Prozess, der es startet, lässt sich nicht anlegen: Resource temporarily unavailable"},
        {{Step::StartReader, std::make_error_code(std::errc::permission_denied)},
         reader + " lässt sich nicht ausführen: Permission denied"},
        {{Step::StartReader, {}}, reader + " lässt sich nicht ausführen: der Prozess, der es startet, fehlt"},
        {{Step::ReaderNotReady, {}}, reader + " meldet sich nicht bereit"},
    };
    for (const auto& [failure, text] : cases) EXPECT_EQ(startFailureText(failure, reader), text);
}

}  // namespace
}  // namespace kavri
