// SPDX-License-Identifier: MIT
// The application's life before the export: whether there is a desktop to show the window on, and
// the run of the window with its application object.
#pragma once

#include "app/signal_watch.h"
#include "common/date.h"
#include "settings/run_inputs.h"

namespace kavri {

// Whether a graphical session is there to show the window in.
[[nodiscard]] bool hasDisplay();

// Shows the settings window until it is closed, by a confirm, the window manager, or a signal that
// `signalWatch` takes, and returns what it collected. Reads and saves the settings.
[[nodiscard]] RunInputs configmenu(const YearLabels& labels, const Clock& clock, SignalWatch& signalWatch);

}  // namespace kavri
