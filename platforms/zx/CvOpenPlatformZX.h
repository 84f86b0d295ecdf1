#pragma once
// Start-up registration of every reader of the ZX Spectrum family.

namespace CvOpenPlatformZX {

// Registers the family's readers, unit by unit in a fixed order (the order
// breaks ties when readers rank equally). Called once by the program's
// start-up, after the reader registry exists.
void RegisterZXSourceEngines();

}  // namespace CvOpenPlatformZX
