#pragma once

// Shared helpers of the application tests: a scratch directory, file
// writing, and a modal-dialog hook that reports to GoogleTest and never lets
// a dialog block the run.

#include <gtest/gtest.h>

#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// A fresh directory below the system's temporary one, removed afterwards.
class scratchDir {
public:
    explicit scratchDir(const char *name)
    {
        path =
            std::filesystem::temp_directory_path() / (std::string("qv-app-") + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~scratchDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string &name) const { return (path / name).string(); }
    wxString wx(const std::string &name) const { return wxString::FromUTF8(file(name)); }
    std::filesystem::path path;
};

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// UTF-16 bytes of an ASCII text, with a byte-order mark.
inline std::string utf16(const std::string &ascii, bool bigEndian)
{
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char c : ascii) {
        if (bigEndian) {
            out += '\0';
            out += c;
        } else {
            out += c;
            out += '\0';
        }
    }
    return out;
}
