// SPDX-License-Identifier: MIT
// The program flow after the settings window: the summary and the export run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/shop_build_settings.h"
#include "app/signal_watch.h"
#include "common/console.h"
#include "common/date.h"
#include "page_worker/page_worker.h"
#include "settings/run_inputs.h"
#include "shop/session.h"

namespace kavri {

// What a run takes besides its inputs: where the shop is, what day it is, where its lines go, the
// program's signal watch, which a signal during the run asks to undo the run's file, and who is
// told the name of the table that a complete run placed (the menu's launcher). Tests put their own
// shop, date and line collector here, and run in process without a watch.
struct RunEnvironment {
    SessionOptions shop = shopFromBuild();
    Clock clock = localToday;
    LineSink lines = standardOutput();
    SignalWatch* signalWatch = nullptr;
    std::function<void(std::string_view table)> tablePlaced = {};
};

// The program after its window: with a confirm, the run begins and the export runs, its signals
// taken by `signalWatch`; without one, nothing happens.
void exportAfterWindow(const RunInputs& inputs, PageWorker& pageWorker, SignalWatch& signalWatch,
                       RunEnvironment environment = {});

// Where the run begins: from now on a signal ends the program with "Export abgebrochen.", and one
// that is already waiting ends it here, before any line or request of the run.
void beginRun(SignalWatch& signalWatch);

// Prints the summary of a confirmed run and starts the export; does nothing without a confirm.
void runExport(const RunInputs& inputs, PageWorker& pageWorker, const RunEnvironment& environment = {});

// The export run: opens the shop session, creates the day's order file with its header, logs in,
// crawls the orders back to 1 January of `untilYear` (their pages read by `pageWorker`) and puts the
// file in place. A run that read everything replaces an earlier file of the day; one that was
// refused, skipped anything or could not write everything never does: its file goes beside the
// earlier one, or is dropped, and a line names what happened.
void getdata(const std::string& username, const std::string& password, int64_t untilYear, std::string_view listType,
             PageWorker& pageWorker, const RunEnvironment& environment = {});

}  // namespace kavri
