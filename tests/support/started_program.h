// SPDX-License-Identifier: MIT
// A program started as a user starts it, from a terminal or the menu: in a process group of its
// own, its output and input on pipes, with the home folder, the display and the Qt platform the
// test gives. Every read has a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace kavri::test {

class StartedProgram {
public:
    // Runs `path` with HOME set to `home` and `platform` as Qt platform ("" for none and no display
    // at all), in the folder `startIn` (the home folder if empty).
    StartedProgram(const char* path, const std::filesystem::path& home, const char* platform,
                   const std::filesystem::path& startIn = {});
    // Kills the whole group where it has not ended.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Reads until `text` has come, the output ends, or a minute has passed.
    void readUntil(const std::string& text = std::string(1, '\0'));
    void type(const std::string& text) const;
    [[nodiscard]] bool running() const;
    // Reads the rest and waits for the end.
    void finish();

    pid_t pid = -1;
    std::string output;
    int status = -1;

private:
    int output_ = -1;
    int input_ = -1;
};

}  // namespace kavri::test
