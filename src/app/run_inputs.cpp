// SPDX-License-Identifier: MIT
#include "app/run_inputs.h"

namespace kavri {

RunInputs readRunInputs(std::istream& in) {
    RunInputs inputs;
    std::string mode;
    // A failed read returns with `submitted` still false, even if the name was read; a missing
    // mode line is tolerated.
    if (!std::getline(in, inputs.username) || !std::getline(in, inputs.password)) return inputs;
    std::getline(in, mode);
    inputs.listType = mode == "offen" ? "offen" : "alle";
    inputs.submitted = true;
    return inputs;
}

}  // namespace kavri
