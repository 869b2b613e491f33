/*
 * Supplies the product's branding from a short text file beside the program, with built-in values
 * standing in for empty texts. QV_EDITION_TOOL fixes at compile time both the file name and the
 * fall-backs, so the two editions never read each other's file.
 */
#include "app/oemTexts.h"

#include "model/programFolder.h"
#include "widgets/textFileLines.h"

#include <vector>

namespace {
// The file holds a few short lines; anything beyond this is not an OEM file.
constexpr size_t OEM_FILE_MAX_BYTES = 64 * 1024;
} // namespace

wxString oemFileName()
{
#if QV_EDITION_TOOL
    return "vrd.oem";
#else
    return "quor.oem";
#endif
}

oemTexts readOemFile()
{
    oemTexts texts;
    // The result can be ignored: after a failed read the fresh texts are still empty.
    texts.read(programFile(oemFileName()));
    return texts;
}

bool oemTexts::read(const wxString &path)
{
    std::vector<wxString> lines;
    if (!readTextFileLines(path, lines, OEM_FILE_MAX_BYTES))
        return false;
    // This order is the file's line order; a two-line file sets the first two and empties the
    // rest.
    wxString *texts[] = {&oemProductName, &oemWebAddress, &oemSplashImage, &oemWindowIcon, &oemRightsNotice};
    for (size_t i = 0; i < 5; ++i)
        *texts[i] = i < lines.size() ? lines[i] : wxString();
    return true;
}

wxString oemTexts::productName() const
{
    if (!oemProductName.empty())
        return oemProductName;
#if QV_EDITION_TOOL
    return "Vardelo ";
#else
    return "Quorvex ";
#endif
}

wxString oemTexts::splashImagePath() const
{
    return oemSplashImage.empty() ? wxString("icons/splash.png") : oemSplashImage;
}

wxString oemTexts::windowIconPath() const
{
    if (!oemWindowIcon.empty())
        return oemWindowIcon;
#if QV_EDITION_TOOL
    return "icons/vado_icon.png";
#else
    return "icons/quorvx_icon.png";
#endif
}
