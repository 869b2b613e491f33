#pragma once

// Large imports spend most of their time on the first touch of fresh heap
// memory (one page fault per 4 KiB page). With transparent huge pages for
// the allocator's heap, grown in large steps, that cost falls by a third to
// a half, at a peak memory within a few megabytes of the small-page heap.
// The C library reads these settings only when a process starts, so a
// program that wants them starts itself once more with them.

#include <string>

// Called first thing in main with main's argv. Unless GLIBC_TUNABLES already
// names the allocator's huge-page setting, adds it (and a heap padding of
// 64 MiB unless one is named) and replaces the process with a fresh start of
// the same program and arguments, marked by HEAP_RESTART_MARKER so that it
// happens at most once. No restart in secure mode (set-id or capabilities:
// the C library ignores the variable there) or when the running image is not
// the program's own /proc/self/exe (started through the dynamic loader or a
// tool such as valgrind). The restarted program puts the user's own
// GLIBC_TUNABLES back (and drops the marker) before it returns, so child
// processes see the user's environment; a restart that fails does the same.
void preferHugePageHeap(char **argv);

// The variable that marks the restarted start. Its value is the user's own
// GLIBC_TUNABLES after a "=" when there was one, or "-" when there was none.
extern const char *const HEAP_RESTART_MARKER;

// The decision itself, for the conditions above: tunables and marker are the
// variables' values (null when unset), secure the process's secure mode,
// ownImage whether the running image is /proc/self/exe.
bool heapRestartWanted(const char *tunables, const char *marker, bool secure, bool ownImage);

// GLIBC_TUNABLES for the restart, from the user's value (null when unset).
std::string heapRestartTunables(const char *tunables);
