#pragma once

// Large imports spend most of their time on the first touch of fresh heap
// memory (one page fault per 4 KiB page). With transparent huge pages for
// the allocator's heap, grown in large steps, that cost falls by a third to
// a half, at a peak memory within a few megabytes of the small-page heap.
// The C library reads these settings only when a process starts, so a
// program that wants them starts itself once more with them.

// Called first thing in main with main's argv: unless GLIBC_TUNABLES
// already names the allocator's huge-page setting, adds it (and a heap
// padding of 64 MiB unless one is named) and replaces the
// process with a fresh start of the same program and arguments. Returns
// only when no restart was needed or the restart failed; the program then
// carries on as it is.
void preferHugePageHeap(char **argv);
