# SPDX-License-Identifier: MIT
# kavri_library(NAME SOURCES ... [PUBLIC dependencies ...] [PRIVATE dependencies ...]): one of the
# project's static libraries, kavri::NAME, built from the folder it is declared in. Code that links
# it sees its headers, as "<folder>/<header>.h", and no other folder of src/: the library's include
# root in the build tree holds nothing but a link to that folder. So a library can include only what
# it links, and the layering is held by the build.
function(kavri_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
    add_library(${name} STATIC ${arg_SOURCES})
    add_library(kavri::${name} ALIAS ${name})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})  # a folder the library had before a move must not linger
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE} project_options)
endfunction()
