/*
 * Keeps the reference-path switch in one process-wide atomic flag, read and written with relaxed
 * ordering, so no other memory is synchronised.
 */
#include "core/CvReferencePaths.h"

#include <atomic>

namespace {
// Starts false, so the fast paths run until SetReferencePaths(true) is called.
std::atomic<bool> GReferencePaths{false};
}  // namespace

bool ReferencePaths() { return GReferencePaths.load(std::memory_order_relaxed); }

void SetReferencePaths(bool AValue) { GReferencePaths.store(AValue, std::memory_order_relaxed); }
