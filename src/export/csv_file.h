// SPDX-License-Identifier: MIT
// The order file of a run. It is written under a temporary name beside its final one and moved into
// place when the run ends, so that a run that fails, is interrupted or cannot write everything never
// destroys an earlier file and never leaves half a file under the final name.
#pragma once

#include <string>
#include <string_view>

#include "common/date.h"
#include "common/unique_fd.h"

namespace kavri {

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const Date& today, std::string_view listType);

class CsvFile {
public:
    // Creates a hidden, unique file ".<name>.XXXXXX" in the folder of `name`, for reading and writing,
    // with mode 0666 before the umask and never through a symbolic link.
    explicit CsvFile(std::string name);
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;
    // Removes the temporary file if it was not put in place.
    ~CsvFile();

    explicit operator bool() const { return file_.isOpen(); }
    // Why the file could not be created: "open <name>: <reason>".
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] int fd() const { return file_.get(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& temporaryName() const { return temporaryName_; }

    // Writes the file through to the disk; the error number when that fails, else 0.
    [[nodiscard]] int sync();

    enum class Placed {
        Replaced,     // under its name now, in place of an earlier file if there was one
        KeptEarlier,  // an earlier file of that name stays; the new one is removed
        Failed,       // still under its temporary name; error() says why
    };
    // Moves the file to its name, over an earlier file of that name, whose permission bits it takes.
    [[nodiscard]] Placed replace();
    // Moves the file to its name only where no file of that name exists; otherwise removes it.
    [[nodiscard]] Placed placeUnlessTaken();

private:
    Placed place(bool overEarlier);

    std::string name_;
    std::string temporaryName_;
    std::string error_;
    UniqueFd file_;
    bool settled_ = false;  // put in place, removed, or left for good
};

}  // namespace kavri
