#pragma once

// Replacing a file safely: every writer of the tree (the project file, the
// exports, the DXF writer) writes a temporary file beside its target and
// renames it over the target only when everything was written.
//
// - The temporary file has one recognisable name in the target's folder,
//   ".NAME~PID-N.tmp" (NAME the target's file name, cut where the whole
//   name would pass the folder's name limit; PID the writing process), is
//   private while it is written, and is synced to the disk
//   before the rename; the folder is synced after it, so that the new file
//   survives a power failure whole or not at all.
// - Temporary files that processes killed while saving left beside the
//   same target are removed by the next save of that target.
// - A symbolic link is written through: its target is replaced, the link
//   stays. A write-protected target is refused. The new file keeps the
//   mode of the file it replaces (a new file gets what the umask allows).
//
// No toolkit: the DXF library uses it as well as the model and the
// exports. Paths are in the file system's encoding (UTF-8 here).

#include <string>

enum : int {
    REPLACE_OK = 0,
    REPLACE_CREATE_FAILED = 1, // the temporary file cannot be made, or the target cannot be replaced
    REPLACE_PROTECTED = 2, // the target (or the file a link leads to) is write-protected
    REPLACE_WRITE_FAILED = 3 // syncing, closing or renaming failed
};

class replaceFile {
public:
    replaceFile() = default;
    // Removes the temporary file unless it was committed.
    ~replaceFile();
    replaceFile(const replaceFile &) = delete;
    replaceFile &operator=(const replaceFile &) = delete;

    // Makes the temporary file for target. REPLACE_OK, REPLACE_PROTECTED or
    // REPLACE_CREATE_FAILED.
    int open(const std::string &target);
    // The temporary file's descriptor while it is open (-1 otherwise). The
    // writer may write to it directly or through a duplicate of its own; it
    // must have handed everything to the descriptor before commit.
    int descriptor() const { return fd; }
    // Syncs and closes the temporary file, gives it the replaced file's
    // mode, renames it over the target and syncs the folder. REPLACE_OK or
    // REPLACE_WRITE_FAILED (the temporary file is removed then).
    int commit();
    // Closes and removes the temporary file.
    void abort();

    // The path that is really replaced: target with every symbolic link on
    // its last component followed.
    static std::string resolveLinks(const std::string &target);
    // The temporary file name this process uses for target's n-th save.
    static std::string temporaryName(const std::string &target, long pid, unsigned n);
    // Removes the temporary files beside target whose processes no longer
    // run; returns how many.
    static int removeStaleTemporaries(const std::string &target);

private:
    int fd = -1;
    std::string finalPath;
    std::string temporary;
    bool keepMode = false;
    unsigned mode = 0;
};
