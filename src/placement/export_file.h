// SPDX-License-Identifier: MIT
// A file of a run's export, the CSV file or its table: written where no one sees it, and then
// either given its name with the permission bits it is to have, or discarded, so that a run that
// fails, is interrupted or cannot write everything never destroys an earlier file and never
// leaves half a file under a name.
#pragma once

#include <sys/types.h>

#include <string>
#include <system_error>

#include "common/error.h"
#include "common/files.h"
#include "common/unique_fd.h"

namespace kavri {

class ExportFile {
public:
    enum class Creation {
        UnnamedWherePossible,  // an unnamed file, linked in at the end; a hidden named one where the file system has
                               // none
        Hidden,                // always the hidden named file
    };

    // Creates a file in the folder of `name`, for reading and writing, with the permission bits
    // `bits` before the umask; its owner may write it until it is placed. Unnamed (O_TMPFILE)
    // where the file system allows it, so that nothing is left behind whatever ends the process;
    // else a hidden, unique ".<name>.XXXXXX", never through a symbolic link. A folder that no
    // longer exists takes no file, on any file system.
    ExportFile(std::string name, mode_t bits, Creation creation = Creation::UnnamedWherePossible);
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    // Discards the file if it was not placed.
    ~ExportFile();

    explicit operator bool() const { return file_.isOpen(); }
    // Why the file could not be created, with the words "open <name>".
    [[nodiscard]] const Error& error() const { return error_; }
    [[nodiscard]] int fd() const { return file_.get(); }
    // The hidden file's name while it is written; empty for an unnamed file.
    [[nodiscard]] const std::string& temporaryName() const { return temporaryName_; }
    // Which file it is, while it is open.
    [[nodiscard]] FileId id() const;

    // Writes the file through to the disk.
    [[nodiscard]] Error sync();

    // Gives the file the name `target` and the permission bits `bits` (on a file system that keeps
    // its own, bits no more open to others): over what stands there with `over`, else only where
    // nothing does. Placed or not, the file is closed and has no hidden name any more, unless the
    // folder refused to remove it (leftBehind()); the error says why it could not be placed.
    [[nodiscard]] Error placeAt(const std::string& target, mode_t bits, bool over);
    // Removes the file, where it was not placed: nothing is left of it, unless the folder refused.
    void discard();
    // Why a hidden name of the file could not be removed, where one could not: it is left behind.
    [[nodiscard]] const Error& leftBehind() const { return leftBehind_; }

private:
    Error takeBits(mode_t bits);
    // Gives the file the name `target`, over a file there only with `over`; why not, where it could not.
    std::error_code moveTo(const std::string& target, bool over);
    std::error_code linkUnnamedTo(const std::string& target);
    // The open file's entry in /proc, by which it can be linked.
    [[nodiscard]] std::string ownEntry() const;

    std::string name_;
    std::string temporaryName_;
    Error error_;
    Error leftBehind_;
    UniqueFd file_;
};

}  // namespace kavri
