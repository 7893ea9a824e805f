# SPDX-License-Identifier: MIT
# clang-tidy over the project's own code while it builds, with the checks of .clang-tidy and every
# finding an error. It is turned on for src/ alone (src/CMakeLists.txt): third_party/, the tests and
# the benchmarks are built without it.
option(KAVRI_CLANG_TIDY "Run clang-tidy over src/ as it is built; findings fail the build" OFF)
if(KAVRI_CLANG_TIDY)
    find_program(KAVRI_CLANG_TIDY_PROGRAM NAMES clang-tidy REQUIRED)
    set(KAVRI_CLANG_TIDY_COMMAND ${KAVRI_CLANG_TIDY_PROGRAM} --quiet)
endif()
