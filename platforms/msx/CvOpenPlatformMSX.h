#pragma once
// The start-up of the MSX family's readers.

// Registers the MSX readers in their order. The program's start-up calls it
// right after the MAG reader's registration.
void RegisterMSXSourceEngines();
