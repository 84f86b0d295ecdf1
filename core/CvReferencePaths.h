#pragma once
// A switch back to the plain algorithms that the fast paths (the quantiser's
// k-means steps, the trial dithering's early answer, the palette searches'
// bounded trials, the dithering's grid of nearest colours) stand in for.
// Tests compare the two, benchmarks time the two in one run; nothing a user
// can reach sets it.

bool ReferencePaths();
void SetReferencePaths(bool AValue);
