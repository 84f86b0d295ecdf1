#pragma once
// The other machines' start-up: the writers and readers of the consoles and
// the remaining home computers, registered after the western machines and
// before the eastern family. The order inside is visible (it orders a
// platform's modes and breaks ties between readers of equal evidence).

void RegisterOtherDestEngines();
void RegisterOtherSourceEngines();
