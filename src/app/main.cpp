// SPDX-License-Identifier: MIT
#include <cstdio>
#include <iostream>

#include "app/export_run.h"
#include "app/run_state.h"
#include "common/local_date.h"

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    kavri::init();

    kavri::untilYear = kavri::localToday().year;
    const kavri::RunInputs inputs = kavri::readRunInputs(std::cin);
    kavri::listType = inputs.listType;

    kavri::runExport(inputs);
    return 0;
}
