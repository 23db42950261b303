// The heap allocations made while a count runs, for tests that hold a path to making
// none. A test program that uses it links AllocationCount.cpp, which replaces the global
// operator new for the whole program (it counts only while a count runs).
#pragma once

#include <cstddef>

namespace oxu::test {

class AllocationCount {
  public:
    AllocationCount();  // starts counting; one count at a time
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // The allocations since the count started.
    std::size_t allocations() const;
};

}  // namespace oxu::test
