#pragma once

// The answers a test scripts for the host's questions, over any host (the
// headless one or the program's own): popup menus, the slice range dialog
// and the end of the process. What is not scripted falls to the base.

#include "model/hostServices.h"

#include <functional>

struct exitRecord {
    int calls = 0;
    int leavingThreads = 0; // of them, while a plug-in held a thread
    int code = -1;
};

template <class base> class scriptedHost : public base {
public:
    // Chooses the popup menu's entry in place of the user (the window and
    // the built menu are given); null: the base's answer.
    std::function<int(wxWindow *, wxMenu &)> popupAnswer;
    int popupsShown = 0;

    // Answers the slice range dialog in place of the user (title, proposed
    // start and end, bounds); null: the base's answer.
    std::function<bool(const wxString &, int *, int *, int, int)> rangeAnswer;

    // The process never ends in a test: its end is recorded. A test that
    // lets it end for real (in a process of its own) says how here; it is
    // told whether the program left threads in plug-ins.
    exitRecord exits;
    std::function<void(int code, bool leavingThreads)> ending;

    int choosePopupEntry(wxWindow *window, wxMenu &menu) override
    {
        ++popupsShown;
        return popupAnswer ? popupAnswer(window, menu) : base::choosePopupEntry(window, menu);
    }

    bool askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum) override
    {
        return rangeAnswer ? rangeAnswer(title, start, end, minimum, maximum)
                           : base::askSliceRange(title, start, end, minimum, maximum);
    }

    void exitProcess(int code) override
    {
        ++exits.calls;
        exits.code = code;
        if (ending)
            ending(code, false);
    }
    void exitProcessLeavingPluginThreads(int code) override
    {
        ++exits.leavingThreads;
        ++exits.calls;
        exits.code = code;
        if (ending)
            ending(code, true);
    }
};
