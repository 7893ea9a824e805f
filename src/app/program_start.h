// SPDX-License-Identifier: MIT
// How the program starts, in the order that matters: untraceable before anything is held, then the
// page worker, whose spawner is forked while the process has no thread and no secret, then the
// signal watch, before any other thread starts, so that every thread holds the signals back.
// `main` and the tests that run the program in a child process start it through this one class.
#pragma once

#include <string>

#include "app/signal_watch.h"
#include "page_worker/page_worker.h"

namespace kavri {

class ProgramStart {
public:
    explicit ProgramStart(const std::string& readerProgram, PageWorkerLimits limits = {});
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    [[nodiscard]] PageWorker& pageWorker() { return pageWorker_; }
    [[nodiscard]] SignalWatch& signalWatch() { return signalWatch_; }

private:
    bool untraceable_;  // first: no other process of the user may trace this one, nor dump its core
    PageWorker pageWorker_;
    SignalWatch signalWatch_;
};

}  // namespace kavri
