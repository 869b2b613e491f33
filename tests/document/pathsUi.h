#pragma once

// What the document tests that open and save real files share: a
// documentUi that answers the file dialogs from a queue and every question
// yes, and a file's bytes as they were written.

#include "document/projectDocument.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Answers the file dialogs from a queue (none left, or an empty path:
// cancelled) and counts them; every question is answered yes; the errors
// shown are kept.
class pathsUi : public documentUi {
public:
    std::deque<std::string> paths;
    int dialogs = 0;
    std::vector<std::string> errors;

    int ask(const wxString &, const wxString &, long) override { return wxYES; }
    bool chooseFile(const wxString &, const wxString &, const wxString &, const wxString &, bool,
                    wxString *path) override
    {
        ++dialogs;
        if (paths.empty())
            return false;
        const std::string next = paths.front();
        paths.pop_front();
        if (next.empty())
            return false;
        *path = wxString::FromUTF8(next);
        return true;
    }
    void showError(const wxString &message, const wxString &) override { errors.push_back(message.ToStdString()); }
};

inline std::vector<uint8_t> fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
