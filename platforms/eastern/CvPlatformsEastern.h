#pragma once
// The eastern family's start-up: its writers and readers, registered after
// the families of the western machines and the consoles. The order inside
// is visible (it orders a platform's modes and breaks ties between readers
// of equal evidence).

void RegisterEasternDestEngines();
void RegisterEasternSourceEngines();
