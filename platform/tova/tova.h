/*
 * libtova: runtime library of Quorvex and Vardelo.
 *
 * Plain C ABI, no wxWidgets: threads, non-recursive mutexes, sleeping,
 * time stamps, shared libraries and the binary data blocks that travel to
 * the IO plug-ins.
 */
#ifndef TOVA_H
#define TOVA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- threads --------------------------------------------------------------- */
typedef struct tova_thread_s *tova_thread;
typedef struct tova_mutex_s *tova_mutex;
typedef void (*tova_thread_func)(void *arg);

/* Starts func(arg) on a new thread; null on failure. */
tova_thread tova_thread_create(tova_thread_func func, void *arg);
/* Waits for the thread to end and frees the handle. Returns 0 on success. */
int tova_thread_join(tova_thread t);
/* Whether the thread's function has returned (the handle stays valid). */
int tova_thread_finished(tova_thread t);

tova_mutex tova_thread_mutex_create(void); /* unlocked; null on failure */
void tova_thread_mutex_lock(tova_mutex m);
void tova_thread_mutex_unlock(tova_mutex m);
void tova_thread_mutex_release(tova_mutex m);

void tova_util_sleep(unsigned int milliseconds);

/* ---- time -------------------------------------------------------------------- */
/* Seconds on a monotonic clock. */
double tova_util_get_time(void);
/* Elapsed seconds from the stamp `since` to now. */
double tova_util_diff_time(double since);

/* ---- shared libraries ---------------------------------------------------------- */
typedef struct tova_dlib_s *tova_dlib;
/* Loads the library at path (8-bit file name); null on failure. */
tova_dlib tova_dlib_load(const char *path);
void *tova_dlib_get_symbol(tova_dlib lib, const char *name);
void tova_dlib_release(tova_dlib lib);
/* The loader's last error text (never null). */
const char *tova_dlib_error(void);

/* ---- binary data blocks -------------------------------------------------------- */
/* Header of every block, host byte order, 32 bytes. */
typedef struct tova_bin_header {
    uint32_t one; /* always 1 */
    uint32_t totalLength; /* header + payload, bytes */
    uint8_t type;
    uint8_t subtype;
    uint8_t reserved[22];
} tova_bin_header;

enum { TOVA_BIN_HEADER_SIZE = 32 };

/* A zero-filled block of 32 + payloadLength bytes with its header laid out;
 * `flags` must be 0. Null on failure or when the total would not fit 32 bits. */
void *tova_util_alloc_bin_data(uint8_t type, uint8_t subtype, int flags, size_t payloadLength);
void tova_util_release_bin_data(void *block);
/* The payload of a block (32 bytes behind its start). */
static inline uint8_t *tova_util_bin_payload(void *block)
{
    return (uint8_t *)block + TOVA_BIN_HEADER_SIZE;
}

#ifdef __cplusplus
}
#endif

#endif
