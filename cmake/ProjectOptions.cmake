# SPDX-License-Identifier: MIT
# Warning and sanitizer flags for the project's own targets only; third-party code never sees them.

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Wcast-align -Wnull-dereference
    $<$<BOOL:${KAVRI_WERROR}>:-Werror>)

if(KAVRI_SANITIZE)
    set(_kavri_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(project_options INTERFACE ${_kavri_sanitizers})
    target_link_options(project_options INTERFACE ${_kavri_sanitizers})
endif()
