// Counts the allocations of the test program that links allocation_counter.cpp,
// which replaces the global operator new, so that a test can show that a
// call makes none.
#pragma once

namespace tractus::testing {

/// Allocations through operator new since the program started.
[[nodiscard]] long allocations_so_far();

}  // namespace tractus::testing
