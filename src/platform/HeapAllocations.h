// A process-wide tally of heap allocations for the development frame-rate panel. The
// game binary of development builds counts every global operator new here (see
// src/app/CountingOperatorNew.cpp); elsewhere nothing counts and the total stays 0.
#pragma once

class HeapAllocations {
public:
    // Called from operator new on any thread: lock-free, allocates nothing.
    static void Record() noexcept;
    // Allocations recorded since the process started.
    static long Total() noexcept;
};
