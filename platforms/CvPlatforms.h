#pragma once
// Every platform family's writers and readers, registered in the program's
// fixed order. Registration order is visible: it orders the modes of a
// platform and breaks ties between readers of equal evidence, so the
// program and the tests that open files through the registry share this
// one list.

// The families' writers, after the "Common" ones.
void RegisterPlatformDestEngines();
// The families' readers: ZX Spectrum, Amiga, Atari ST, MAG, MSX, ...
void RegisterPlatformSourceEngines();
