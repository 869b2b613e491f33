#pragma once

// What GTK, GDK, GLib and the libraries beneath them log while a window test
// program runs. Every warning and critical fails the test that was running
// when it came, with the toolkit's own line in the failure; one that comes
// outside any test fails the program. The window tests' main installs this
// before the toolkit starts, so no window test program can pass while the
// toolkit complains.
//
// GTK logs through GLib's structured log, which has one writer per process:
// ours takes every message first. A complaint in a test is printed as the
// test's failure; the others go on to GLib's own writer, which prints them
// as before.
//
// Also: the file dialogs that the tests answer without showing them are put
// away as a shown one is (see fileDialogsPutAway).
//
// The GTK and GLib calls are looked up in the running process, which the
// toolkit loaded them into: the tests need no GTK headers.

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace toolkitMessages {

template <typename F> F toolkitCall(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// GLib's log levels and the fields of a structured message.
constexpr int LEVEL_ERROR = 1 << 2, LEVEL_CRITICAL = 1 << 3, LEVEL_WARNING = 1 << 4;
struct logField {
    const char *key;
    const void *value;
    long length;
};
using writerFn = int (*)(int, const logField *, size_t, void *);

struct state {
    std::mutex lock;
    // What the program is doing, added to each message (a test may name
    // its stages); empty: nothing added.
    std::function<std::string()> stage;
    // Messages held by a test that provokes them (heldToolkitMessages).
    std::vector<std::string> *held = nullptr;
    // Messages that came while no test ran.
    std::vector<std::string> outside;
    bool installed = false;
};

inline state &shared()
{
    static state s;
    return s;
}

// "Gtk-CRITICAL: the message", as GLib prints it.
inline std::string lineOf(int level, const logField *fields, size_t count)
{
    std::string domain, message;
    for (size_t i = 0; i < count; ++i) {
        const char *text = static_cast<const char *>(fields[i].value);
        if (!fields[i].key || !text)
            continue;
        // A negative length marks a text ended by its nul.
        const std::string value = fields[i].length < 0 ? std::string(text) : std::string(text, fields[i].length);
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = value;
        else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
            message = value;
    }
    const char *kind = (level & LEVEL_ERROR) ? "ERROR" : (level & LEVEL_CRITICAL) ? "CRITICAL" : "WARNING";
    return (domain.empty() ? std::string("**") : domain) + "-" + kind + ": " + message;
}

inline int writeMessage(int level, const logField *fields, size_t count, void *)
{
    if (level & (LEVEL_ERROR | LEVEL_CRITICAL | LEVEL_WARNING)) {
        state &s = shared();
        std::string line = lineOf(level, fields, count);
        bool failTest = false, held = false;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.stage) {
                const std::string stage = s.stage();
                if (!stage.empty())
                    line += " (while: " + stage + ")";
            }
            const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
            held = s.held != nullptr;
            if (held)
                s.held->push_back(line);
            else if (test)
                failTest = true;
            else
                s.outside.push_back(line);
        }
        // A complaint in a test is printed with the test's failure; a
        // held one is the test's to look at.
        if (failTest)
            ADD_FAILURE() << "the toolkit complained: " << line;
        if (failTest || held)
            return 1;
    }
    static const auto standard = toolkitCall<writerFn>("g_log_writer_default");
    return standard ? standard(level, fields, count, nullptr) : 0;
}

// Sets the process's log writer: once, before the toolkit starts (GLib
// refuses a second writer, and one set after the first message).
inline bool install()
{
    state &s = shared();
    if (s.installed)
        return true;
    using setWriterFn = void (*)(writerFn, void *, void (*)(void *));
    const auto setWriter = toolkitCall<setWriterFn>("g_log_set_writer_func");
    if (!setWriter)
        return false;
    setWriter(writeMessage, nullptr, nullptr);
    s.installed = true;
    return true;
}

inline bool installed()
{
    return shared().installed;
}

// Adds what the program is doing to each message from now on (nullptr: no
// more).
inline void describeWith(std::function<std::string()> stage)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    shared().stage = std::move(stage);
}

// The messages that came while no test ran, taken.
inline std::vector<std::string> takeOutsideTests()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    return std::exchange(shared().outside, {});
}

// GTK's file chooser waits a moment after its name field changes before it
// updates its file list to the name; a shown dialog drops that wait when it
// is taken off the screen. The tests answer file dialogs without showing
// them, setting the name (wxExpectModal<wxFileDialog>), and the wait
// outlived the destroyed dialog: its update then found the list gone and
// GTK complained in whatever test came next. When such a dialog is
// destroyed, its pending update runs at once, while the dialog is whole.
class fileDialogsPutAway : public wxEventFilter {
public:
    int FilterEvent(wxEvent &event) override
    {
        if (event.GetEventType() != wxEVT_DESTROY)
            return Event_Skip;
        // The event comes from the window's last destructor: only its
        // toolkit widget still tells what it was.
        auto *window = dynamic_cast<wxWindow *>(event.GetEventObject());
        void *widget = window ? window->GetHandle() : nullptr;
        if (widget && typeNamed(widget, "GtkFileChooserDialog"))
            if (void *chooser = findChooser(widget))
                runPendingUpdates(chooser);
        return Event_Skip;
    }

private:
    struct list {
        void *data;
        list *next, *prev;
    };

    static bool typeNamed(void *instance, const char *name)
    {
        const auto typeName = toolkitCall<const char *(*)(void *)>("g_type_name_from_instance");
        const char *type = typeName ? typeName(instance) : nullptr;
        return type && std::strcmp(type, name) == 0;
    }

    static void *findChooser(void *widget)
    {
        const auto isA = toolkitCall<int (*)(void *, unsigned long)>("g_type_check_instance_is_a");
        const auto containerType = toolkitCall<unsigned long (*)()>("gtk_container_get_type");
        const auto children = toolkitCall<list *(*)(void *)>("gtk_container_get_children");
        const auto freeList = toolkitCall<void (*)(list *)>("g_list_free");
        if (!isA || !containerType || !children || !freeList)
            return nullptr;
        if (typeNamed(widget, "GtkFileChooserWidget"))
            return widget;
        if (!isA(widget, containerType()))
            return nullptr;
        list *all = children(widget);
        void *found = nullptr;
        for (list *child = all; child && !found; child = child->next)
            found = findChooser(child->data);
        freeList(all);
        return found;
    }

    // The chooser's timers, run now and then removed. A timer's callback
    // is reached as GLib's own lookup reaches it (GSource's public fields).
    static void runPendingUpdates(void *chooser)
    {
        struct callbackFuncs {
            void (*ref)(void *);
            void (*unref)(void *);
            void (*get)(void *, void *, int (**)(void *), void **);
        };
        struct source {
            void *callbackData;
            callbackFuncs *callbacks;
        };
        const auto find =
            toolkitCall<void *(*)(void *, const void *, void *)>("g_main_context_find_source_by_funcs_user_data");
        const auto destroy = toolkitCall<void (*)(void *)>("g_source_destroy");
        const void *timeouts = dlsym(RTLD_DEFAULT, "g_timeout_funcs");
        if (!find || !destroy || !timeouts)
            return;
        // Bounded: a timer is run once and removed.
        for (int i = 0; i < 16; ++i) {
            void *pending = find(nullptr, timeouts, chooser);
            if (!pending)
                return;
            auto *timer = static_cast<source *>(pending);
            int (*callback)(void *) = nullptr;
            void *data = nullptr;
            if (timer->callbacks && timer->callbacks->get)
                timer->callbacks->get(timer->callbackData, pending, &callback, &data);
            if (callback)
                callback(data);
            destroy(pending);
        }
    }
};

} // namespace toolkitMessages

// While it lives, the toolkit's warnings and criticals are held in it
// instead of failing the test: for a test that provokes one on purpose.
class heldToolkitMessages {
public:
    heldToolkitMessages()
    {
        std::lock_guard<std::mutex> guard(toolkitMessages::shared().lock);
        toolkitMessages::shared().held = &messages;
    }
    ~heldToolkitMessages()
    {
        std::lock_guard<std::mutex> guard(toolkitMessages::shared().lock);
        toolkitMessages::shared().held = nullptr;
    }
    heldToolkitMessages(const heldToolkitMessages &) = delete;
    heldToolkitMessages &operator=(const heldToolkitMessages &) = delete;

    std::vector<std::string> messages;
};
