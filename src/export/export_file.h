// SPDX-License-Identifier: MIT
// A file of a run's export: the CSV file, and the workbook beside it. Each is written where no one
// sees it and moved into place when the run ends, by the same rules, so that a run that fails, is
// interrupted or cannot write everything never destroys an earlier file and never leaves half a
// file under the final name.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/error.h"
#include "common/unique_fd.h"

namespace kavri {

// "kavri-orders-YYYY-MM-DD-<listType>.csv"
[[nodiscard]] std::string csvFileName(const Date& today, std::string_view listType);
// The name of the workbook that goes with the file of `csvName`: the same stem, ".xlsx".
[[nodiscard]] std::string workbookFileName(std::string_view csvName);
// The name of a run's file that is incomplete and stands beside the file of `name`, with its
// extension: "kavri-orders-YYYY-MM-DD-<listType>-unvollstaendig.csv" (or ".xlsx"), sorted next to it.
[[nodiscard]] std::string incompleteFileName(std::string_view name);

class ExportFile {
public:
    enum class Creation {
        UnnamedWherePossible,  // an unnamed file, linked in at the end; a hidden named one where the file system has
                               // none
        Hidden,                // always the hidden named file
    };

    // Creates the file for `name` in its folder, for reading and writing, with the permission bits of
    // an earlier regular file of that name, else of one named `companion` (the CSV file that a
    // table goes with), else 0666, all before the umask: never more open than the file it may
    // replace. It stays writable by its owner until it is put in place, where it takes those bits.
    // Unnamed (O_TMPFILE) where the file system allows it, so that nothing is left behind whatever
    // ends the process; else a hidden, unique ".<name>.XXXXXX", never through a symbolic link. A
    // folder that no longer exists takes no file, on any file system.
    explicit ExportFile(std::string name, std::string companion = {},
                        Creation creation = Creation::UnnamedWherePossible);
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    // Removes the hidden file if it was not put in place.
    ~ExportFile();

    explicit operator bool() const { return file_.isOpen(); }
    // Why the file could not be created (with the words "open <name>"), or put in place.
    [[nodiscard]] const Error& error() const { return error_; }
    [[nodiscard]] int fd() const { return file_.get(); }
    [[nodiscard]] const std::string& name() const { return name_; }
    // The hidden file's name while it is written; empty for an unnamed file.
    [[nodiscard]] const std::string& temporaryName() const { return temporaryName_; }

    // Writes the file through to the disk.
    [[nodiscard]] Error sync();

    enum class Placed {
        Replaced,     // under its name now, in place of an earlier file if there was one
        KeptEarlier,  // an earlier file of that name stays; the new one is removed
        Beside,       // an earlier file of that name stays; the new one is under the name given
        Failed,       // not under its name, and removed; error() says why
    };
    // How a run puts its files in place: over an earlier file after it read and wrote everything;
    // beside an earlier file after it skipped anything; only where there is none after a refused
    // login or a write error.
    enum class Placing { Replace, Beside, UnlessTaken };
    [[nodiscard]] static Placing placingFor(bool written, bool loggedIn, bool complete);
    // Places the file as `placing` says; beside an earlier file under incompleteFileName().
    [[nodiscard]] Placed place(Placing placing);
    // Moves the file to its name, over an earlier file of that name, whose permission bits it takes.
    [[nodiscard]] Placed replace();
    // Moves the file to `target`, over what stands there, with the permission bits replace() gives.
    [[nodiscard]] Placed replaceAt(const std::string& target);
    // Moves the file to its name only where no file of that name exists; otherwise removes it.
    [[nodiscard]] Placed placeUnlessTaken();
    // Moves the file to its name where no file of that name exists; otherwise to `besideName`, over
    // what stands there, with the earlier file's permission bits.
    [[nodiscard]] Placed placeBeside(const std::string& besideName);

private:
    // Gives the file the name `target`, over a file there only with `overwrite`; false with errno set.
    bool moveTo(const std::string& target, bool overwrite);
    // The bits the file takes in place: an earlier file's of its name or its companion's, else
    // those it was created with.
    [[nodiscard]] std::optional<mode_t> placedBits() const;
    bool linkUnnamedTo(const std::string& target);
    // The open file's entry in /proc, by which it can be linked.
    [[nodiscard]] std::string ownEntry() const;
    Placed settle(Placed placed);
    Placed fail();

    std::string name_;
    std::string companion_;
    std::string folder_;
    std::string temporaryName_;
    Error error_;
    UniqueFd file_;
    std::optional<mode_t> createdBits_;  // the earlier file's, when one lent them
    bool settled_ = false;               // put in place, removed, or left for good
};

}  // namespace kavri
