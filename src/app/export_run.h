// SPDX-License-Identifier: MIT
// The program flow after the settings window: the summary and the export run.
#pragma once

#include <string>

#include "settings/run_inputs.h"
#include "shop/page_worker.h"
#include "shop/session.h"

namespace kavri {

// Prints the summary of a confirmed run and starts the export; does nothing without a confirm.
void runExport(const RunInputs& inputs, PageWorker& pageWorker);

// The export run: opens the shop session, creates the order file with its header, logs in,
// crawls the orders (their pages read by `pageWorker`), and flushes then closes the file on every
// way out.
void getdata(const std::string& username, const std::string& password, PageWorker& pageWorker,
             const SessionOptions& shop = SessionOptions::fromBuild());

}  // namespace kavri
