/*
 * Exercises the tova platform layer through its C functions: threads and mutexes, sleeping and
 * timing, loading a shared library, and binary data blocks. The thread tests hand a worker the
 * address of an object on the test's own stack, so each joins its threads before that object goes
 * out of scope. Handles and blocks obtained successfully are given back through the matching join
 * or release call.
 */
#include <gtest/gtest.h>

#include "tova.h"

#include <atomic>
#include <cstring>

namespace {

struct Counter {
    tova_mutex mutex;
    long value = 0;
};

void addMany(void *arg)
{
    auto *c = static_cast<Counter *>(arg);
    // Four threads doing 20000 locked increments each must give exactly 80000; an increment lost
    // to a race would leave the total lower.
    for (int i = 0; i < 20000; ++i) {
        tova_thread_mutex_lock(c->mutex);
        ++c->value;
        tova_thread_mutex_unlock(c->mutex);
    }
}

TEST(TovaThreads, MutexSerialisesFourThreads)
{
    Counter c;
    c.mutex = tova_thread_mutex_create();
    ASSERT_NE(c.mutex, nullptr);
    tova_thread t[4];
    for (auto &th : t) {
        th = tova_thread_create(addMany, &c);
        ASSERT_NE(th, nullptr);
    }
    // After the joins no thread can still write, so the value is read below without the lock and
    // the mutex can be released.
    for (auto &th : t)
        EXPECT_EQ(tova_thread_join(th), 0);
    EXPECT_EQ(c.value, 80000);
    tova_thread_mutex_release(c.mutex);
}

void setFlagLater(void *arg)
{
    // The delay makes it likely that the caller polls while the function is still running.
    tova_util_sleep(20);
    static_cast<std::atomic<int> *>(arg)->store(7);
}

TEST(TovaThreads, FinishedTurnsTrueAfterTheFunctionReturns)
{
    std::atomic<int> flag{0};
    tova_thread t = tova_thread_create(setFlagLater, &flag);
    ASSERT_NE(t, nullptr);
    while (!tova_thread_finished(t))
        tova_util_sleep(1);
    EXPECT_EQ(flag.load(), 7);
    EXPECT_EQ(tova_thread_join(t), 0);
}

TEST(TovaThreads, CreateWithoutFunctionFails)
{
    EXPECT_EQ(tova_thread_create(nullptr, nullptr), nullptr);
}

TEST(TovaTime, SleepIsMeasuredInSeconds)
{
    double t0 = tova_util_get_time();
    tova_util_sleep(50);
    double dt = tova_util_diff_time(t0);
    // Allows 5 ms less than the 50 ms asked for; the wide upper limit tolerates a busy machine yet
    // still catches a result in milliseconds.
    EXPECT_GE(dt, 0.045);
    EXPECT_LT(dt, 5.0);
}

TEST(TovaDlib, LoadsResolvesAndReleases)
{
    tova_dlib lib = tova_dlib_load(TOVA_TESTLIB);
    ASSERT_NE(lib, nullptr) << tova_dlib_error();
    auto fn = reinterpret_cast<int (*)()>(tova_dlib_get_symbol(lib, "tova_testlib_answer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(tova_dlib_get_symbol(lib, "no_such_symbol"), nullptr);
    tova_dlib_release(lib);
}

TEST(TovaDlib, MissingLibraryFailsWithAText)
{
    EXPECT_EQ(tova_dlib_load("/nonexistent/libnothing.so"), nullptr);
    EXPECT_GT(std::strlen(tova_dlib_error()), 0u);
    EXPECT_EQ(tova_dlib_load(""), nullptr);
    EXPECT_EQ(tova_dlib_load(nullptr), nullptr);
}

TEST(TovaBinData, HeaderInHostOrderAndPayloadZeroFilled)
{
    void *b = tova_util_alloc_bin_data(3, 5, 0, 100);
    ASSERT_NE(b, nullptr);
    tova_bin_header h;
    std::memcpy(&h, b, sizeof h);
    EXPECT_EQ(h.one, 1u);
    // 100 bytes of payload plus 32 for the header.
    EXPECT_EQ(h.totalLength, 132u);
    EXPECT_EQ(h.type, 3);
    EXPECT_EQ(h.subtype, 5);
    for (unsigned char r : h.reserved)
        EXPECT_EQ(r, 0);
    const uint8_t *p = tova_util_bin_payload(b);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0) << i;
    tova_util_release_bin_data(b);
}

TEST(TovaBinData, RefusesFlagsAndOversizedPayloads)
{
    EXPECT_EQ(tova_util_alloc_bin_data(1, 0, 1, 10), nullptr);
    // With 32 header bytes added, this length no longer fits in 32 bits.
    EXPECT_EQ(tova_util_alloc_bin_data(1, 0, 0, 0xFFFFFFFFull), nullptr);
    void *empty = tova_util_alloc_bin_data(1, 0, 0, 0);
    ASSERT_NE(empty, nullptr);
    tova_util_release_bin_data(empty);
}

} // namespace
