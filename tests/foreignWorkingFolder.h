#pragma once

// A working directory of the user's own that holds plug-in folders and
// resources of its own, as any folder the programs are started from might.
// The test stands in it for the object's life; what it holds must never be
// loaded.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class foreignWorkingFolder {
public:
    foreignWorkingFolder()
    {
        previous = std::filesystem::current_path();
        path = std::filesystem::temp_directory_path() / ("qv-foreign-cwd-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~foreignWorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    // Puts a copy of a file (a working plug-in, say) into the folder.
    void copy(const std::string &from, const std::string &name) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::filesystem::copy_file(from, path / name, std::filesystem::copy_options::overwrite_existing);
    }
    void write(const std::string &name, const std::string &bytes) const
    {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }

    foreignWorkingFolder(const foreignWorkingFolder &) = delete;
    foreignWorkingFolder &operator=(const foreignWorkingFolder &) = delete;

    std::filesystem::path path;

private:
    std::filesystem::path previous;
};
