#pragma once
// The eastern family's option panels, attached to its writers in the
// writers' order.

void RegisterEasternDestEngineUIs();
