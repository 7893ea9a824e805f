// SPDX-License-Identifier: MIT
// Throw-away folders and files for tests.
#pragma once

#include <filesystem>
#include <string>

namespace kavri::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `dir` the working directory until the guard goes, then returns to the previous one.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// The whole content of a file; empty when it cannot be read.
[[nodiscard]] std::string readFile(const std::filesystem::path& path);

void writeFile(const std::filesystem::path& path, const std::string& content);

}  // namespace kavri::test
