#pragma once

// The unit texts that both editions' dialogs show, each with the one German
// word it has in either edition: a window test of each edition looks for
// them in its own dialogs, so that the two editions cannot part.

#include <wx/stattext.h>
#include <wx/window.h>

#include <string>
#include <vector>

struct unitWord {
    const char *english;
    const char *german;
};

// The delays of the pen dialogs and the spiral slope of the custom dot.
inline const std::vector<unitWord> &unitWords()
{
    static const std::vector<unitWord> words = {{"msec", "ms"}, {"mm/rot", "mm/Umdr."}};
    return words;
}

// The texts of the static texts below the window, its hidden pages too.
inline void collectStaticTexts(wxWindow *window, std::vector<wxString> &texts)
{
    for (wxWindow *child : window->GetChildren()) {
        if (auto *text = dynamic_cast<wxStaticText *>(child))
            texts.push_back(text->GetLabel());
        if (!child->IsTopLevel())
            collectStaticTexts(child, texts);
    }
}

// What the texts show of the units, against the table: each unit in the
// language's word, never in the other's. The table's units that the texts
// do not show at all are listed too.
inline std::vector<std::string> unitsNotAsTabled(const std::vector<wxString> &texts, bool german)
{
    std::vector<std::string> wrong;
    for (const unitWord &unit : unitWords()) {
        const wxString wanted = wxString::FromUTF8(german ? unit.german : unit.english);
        const wxString other = wxString::FromUTF8(german ? unit.english : unit.german);
        int shown = 0;
        for (const wxString &text : texts) {
            shown += text == wanted;
            if (text == other)
                wrong.push_back("\"" + other.utf8_string() + "\" shown instead of \"" + wanted.utf8_string() + "\"");
        }
        if (shown == 0)
            wrong.push_back("\"" + wanted.utf8_string() + "\" is not shown");
    }
    return wrong;
}
