# SPDX-License-Identifier: MIT
# Warning and sanitizer flags for the project's own targets only; third-party code never sees them.

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Wcast-align -Wnull-dereference
    $<$<BOOL:${KAVRI_WERROR}>:-Werror>)

# Hardening as Debian builds its packages: checked copies and a global offset table that is
# read-only once the program runs. (The sanitizers bring checks of their own.)
if(NOT KAVRI_SANITIZE AND NOT KAVRI_FUZZ)
    target_compile_definitions(project_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
target_link_options(project_options INTERFACE LINKER:-z,relro LINKER:-z,now)

# The sanitizers' compile flags, for our code and for the vendored code alike.
set(KAVRI_SANITIZER_FLAGS "")
if(KAVRI_SANITIZE)
    set(KAVRI_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(project_options INTERFACE ${KAVRI_SANITIZER_FLAGS})
    target_link_options(project_options INTERFACE ${KAVRI_SANITIZER_FLAGS})
endif()

if(KAVRI_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KAVRI_FUZZ needs clang (use the fuzz preset)")
    endif()
    set(KAVRI_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                              -fno-omit-frame-pointer)
    target_compile_options(project_options INTERFACE ${KAVRI_SANITIZER_FLAGS})
    target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()
