#pragma once

// Shared by the element plug-in tests: a host that records warnings, errors
// and tree calls, the one-time loading of the plug-in folders, and access to
// the transcript of calls that the tests' copies of our plug-ins keep.

#include <gtest/gtest.h>

#include "model/entityAdditional.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "support/headlessHost.h"

#include <wx/string.h>
#include <wx/treebase.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The project record the staged libraries were loaded for.
inline projectData &pluginProject()
{
    static projectData *project = new projectData();
    return *project;
}

// Our plug-ins keep transcripts when the environment asks for them at their
// loading. The variable is set while the test program starts, before the
// toolkit's threads, which read the environment, exist: setenv beside a
// running getenv may crash.
inline const bool pluginCallLogRequested = setenv("QV_PLUGIN_CALL_LOG", "1", 1) == 0;

// Loads "priplugins", "addplugins", "postplugins" and "inputplugins" from
// the program folder once per test program, with the transcripts on: the
// tests' run folder, whose copies of our plug-ins keep transcripts and take
// injected failures (qv_uses_plugin_test_copies).
inline void loadStagedPlugins()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    ASSERT_TRUE(pluginCallLogRequested);
    loadElementPlugins(&pluginProject());
}

inline vadoExternalIOLib *stagedLibrary(const char *path)
{
    for (vadoExternalIOLibs *list : {primaryPluginLibs, additionalPluginLibs, postprocPluginLibs, inputPluginLibs})
        if (list)
            if (vadoExternalIOLib *library = list->findByPath(path))
                return library;
    return nullptr;
}

// The calls a plug-in of ours received, one per entry.
inline std::vector<std::string> transcript(vadoExternalIOLib *library)
{
    using logFn = size_t (*)(char *, size_t);
    auto log = reinterpret_cast<logFn>(tova_dlib_get_symbol(library->handle, "qv_plugin_call_log"));
    std::vector<std::string> lines;
    if (!log)
        return lines;
    std::string text(log(nullptr, 0) + 1, '\0');
    log(&text[0], text.size());
    text.resize(text.size() - 1);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

inline void clearTranscript(vadoExternalIOLib *library)
{
    if (auto clear = reinterpret_cast<void (*)()>(tova_dlib_get_symbol(library->handle, "qv_plugin_clear_call_log")))
        clear();
}

// Calls an int-taking test hook of a plug-in (qv_plugin_fail_next_create ...).
inline void pluginHook(vadoExternalIOLib *library, const char *name, int value)
{
    auto hook = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(library->handle, name));
    ASSERT_NE(hook, nullptr) << name;
    hook(value);
}

inline void notifyFromPlugin(vadoExternalIOLib *library, entityBase *element)
{
    auto notify =
        reinterpret_cast<void (*)(entityBase *)>(tova_dlib_get_symbol(library->handle, "qv_plugin_notify_changed"));
    ASSERT_NE(notify, nullptr);
    notify(element);
}

// "name(serial,...)" as the transcripts write a call.
inline std::string call(const char *name, const entityBase *element, const std::string &rest = std::string())
{
    return std::string(name) + "(" + std::to_string(element->serial) + rest + ")";
}

// The lines of a transcript that concern one element (its serial is the first argument).
inline std::vector<std::string> callsFor(const std::vector<std::string> &lines, const entityBase *element)
{
    std::vector<std::string> mine;
    const std::string id = "(" + std::to_string(element->serial);
    for (const std::string &line : lines) {
        const size_t open = line.find('(');
        if (open != std::string::npos && line.compare(open, id.size(), id) == 0 &&
            (line[open + id.size()] == ',' || line[open + id.size()] == ')'))
            mine.push_back(line);
    }
    return mine;
}
