// SPDX-License-Identifier: MIT
#include "app/start_words.h"

#include "app/run_words.h"

namespace kavri {

// Words the German lines for a program that cannot start; each function only returns text.
// readerFailureLine() puts the fragment that startFailureText() picks by failed step into its
// brackets, and reasonText() supplies the system's reason.
std::string unknownPlaceLine() {
    return "kavri-orders kann nicht feststellen, wo es installiert ist (/proc/self/exe ist nicht lesbar), und "
           "findet so sein Leseprogramm nicht.";
}

std::string noDisplayLine() {
    return "Kein grafischer Bildschirm gefunden: kavri-orders braucht eine Desktop-Sitzung.";
}

std::string startFailureText(const WorkerStartFailure& failure, const std::string& reader) {
    using Step = WorkerStartFailure::Step;
    switch (failure.step) {
        case Step::OpenReader: return reader + " lässt sich nicht öffnen: " + reasonText(failure.error);
        case Step::StartSpawner:
            // The "es" points to "Das Leseprogramm" in the sentence that readerFailureLine()
            // builds around this fragment.
            return "der Prozess, der es startet, lässt sich nicht anlegen: " + reasonText(failure.error);
        case Step::StartReader:
            // An Error without a code carries no reason to append, so this case names the missing
            // starting process instead.
            if (!failure.error) return reader + " lässt sich nicht ausführen: der Prozess, der es startet, fehlt";
            return reader + " lässt sich nicht ausführen: " + reasonText(failure.error);
        case Step::ReaderNotReady: return reader + " meldet sich nicht bereit";
    }
    // Reached only when `step` matches none of the cases.
    return reader;
}

std::string readerFailureLine(const WorkerStartFailure& failure, const std::string& reader) {
    return "Das Leseprogramm für die Seiten des Shops lässt sich nicht starten (" + startFailureText(failure, reader) +
           "): kavri-orders ist unvollständig installiert.";
}

}  // namespace kavri
