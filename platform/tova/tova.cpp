/*
 * Puts C++ threads, mutexes and the steady clock, and the dl functions, behind a C interface of
 * opaque handles. Creating functions report failure as null. The caller owns what it gets: a
 * thread handle is freed by joining it, the others and the data blocks by their release functions.
 */
#include "tova.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

struct tova_thread_s {
    std::thread thread;
    // Set by the new thread and polled by others, hence atomic.
    std::atomic<bool> finished{false};
};

struct tova_mutex_s {
    std::mutex mutex;
};

struct tova_dlib_s {
    void *handle;
};

namespace {
// Kept per thread, so a failed load elsewhere cannot replace the text this thread is reading.
thread_local std::string lastDlError;
}

extern "C" {

tova_thread tova_thread_create(tova_thread_func func, void *arg)
{
    if (!func)
        return nullptr;
    auto *t = new (std::nothrow) tova_thread_s;
    if (!t)
        return nullptr;
    try {
        // The lambda still writes to t after func has returned, so t may be freed only after the
        // join. std::thread throws when no thread can be started; the catch turns that into null.
        t->thread = std::thread([t, func, arg] {
            func(arg);
            t->finished.store(true);
        });
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

int tova_thread_join(tova_thread t)
{
    if (!t)
        return -1;
    if (t->thread.joinable()) {
        if (t->thread.get_id() == std::this_thread::get_id())
            return -1; // joining oneself would deadlock
        t->thread.join();
    }
    delete t;
    return 0;
}

int tova_thread_finished(tova_thread t)
{
    // Null counts as finished, so a loop polling it ends.
    return t ? t->finished.load() : 1;
}

tova_mutex tova_thread_mutex_create(void)
{
    return new (std::nothrow) tova_mutex_s;
}

void tova_thread_mutex_lock(tova_mutex m)
{
    if (m)
        m->mutex.lock();
}

void tova_thread_mutex_unlock(tova_mutex m)
{
    if (m)
        m->mutex.unlock();
}

void tova_thread_mutex_release(tova_mutex m)
{
    delete m;
}

void tova_util_sleep(unsigned int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double tova_util_get_time(void)
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double tova_util_diff_time(double since)
{
    return tova_util_get_time() - since;
}

tova_dlib tova_dlib_load(const char *path)
{
    if (!path || !*path) {
        lastDlError = "empty library path";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // library's symbols out of later loads.
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        lastDlError = e ? e : "unknown error";
        return nullptr;
    }
    auto *lib = new (std::nothrow) tova_dlib_s{h};
    if (!lib)
        dlclose(h);
    return lib;
}

void *tova_dlib_get_symbol(tova_dlib lib, const char *name)
{
    if (!lib || !name)
        return nullptr;
    dlerror();
    return dlsym(lib->handle, name);
}

void tova_dlib_release(tova_dlib lib)
{
    if (!lib)
        return;
    dlclose(lib->handle);
    delete lib;
}

const char *tova_dlib_error(void)
{
    // The pointer holds until this thread's next failed load.
    return lastDlError.c_str();
}

void *tova_util_alloc_bin_data(uint8_t type, uint8_t subtype, int flags, size_t payloadLength)
{
    if (flags != 0)
        return nullptr;
    // Tested before adding, so the sum cannot wrap: the largest payload is 4294967295 - 32 =
    // 4294967263 bytes.
    if (payloadLength > 0xFFFFFFFFu - TOVA_BIN_HEADER_SIZE)
        return nullptr;
    size_t total = TOVA_BIN_HEADER_SIZE + payloadLength;
    void *block = std::calloc(1, total);
    if (!block)
        return nullptr;
    tova_bin_header h;
    std::memset(&h, 0, sizeof h);
    h.one = 1;
    h.totalLength = static_cast<uint32_t>(total);
    h.type = type;
    h.subtype = subtype;
    std::memcpy(block, &h, sizeof h);
    return block;
}

void tova_util_release_bin_data(void *block)
{
    std::free(block);
}

} // extern "C"

// 4 + 4 + 1 + 1 + 22 = 32; a larger struct would spill into the payload.
static_assert(sizeof(tova_bin_header) == TOVA_BIN_HEADER_SIZE, "block header is 32 bytes");
