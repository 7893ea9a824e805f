// SPDX-License-Identifier: MIT
#include "app/program_start.h"

#include <sys/prctl.h>

namespace kavri {

ProgramStart::ProgramStart(const std::string& readerProgram, PageWorkerLimits limits)
    // This process will hold the password: no core dump of it, and no other process of the user may
    // trace it, a page worker without its system-call filter included.
    : untraceable_(::prctl(PR_SET_DUMPABLE, 0) == 0), pageWorker_(readerProgram, limits) {}

}  // namespace kavri
