#include "model/programFolder.h"

#include <wx/filename.h>

#include <climits>

#include <unistd.h>

namespace {

wxString &chosenFolder()
{
    static wxString folder;
    return folder;
}

wxString executableFolder()
{
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return wxString();
    target[length] = '\0';
    // In the file system's own encoding, as the plug-in paths are loaded.
    return wxFileName(wxString(target, wxConvFile, static_cast<size_t>(length))).GetPath();
}

} // namespace

wxString programFolder()
{
    if (!chosenFolder().empty())
        return chosenFolder();
    static const wxString own = executableFolder();
    return own;
}

void setProgramFolder(const wxString &folder)
{
    chosenFolder() = folder;
}

wxString programFile(const wxString &name)
{
    if (name.empty() || name.StartsWith("/"))
        return name;
    const wxString folder = programFolder();
    if (folder.empty())
        return name;
    return folder + "/" + name;
}

tova_dlib loadProgramLibrary(const wxString &name)
{
    // The converted name lives in the string's own buffer: the string must
    // outlive it.
    const wxString file = programFile(name);
    const wxScopedCharBuffer fileName = file.fn_str();
    return fileName.data() ? tova_dlib_load(fileName.data()) : nullptr;
}
