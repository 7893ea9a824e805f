// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "common/files.h"

namespace kavri::test {

// Gives a test a folder of its own, and a working directory that lasts as long as its guard. Both
// destructors undo what the constructors did and pass an error_code, since an exception leaving a
// destructor would end the program.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavri-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A folder whose permissions a test took away could not be emptied by remove_all.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string readFile(const std::filesystem::path& path) { return readWholeFile(path.string()).value_or(""); }

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace kavri::test
