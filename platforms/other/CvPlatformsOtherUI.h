#pragma once
// The other machines' option panels, attached to their writers in the
// writers' order.

void RegisterOtherDestEngineUIs();
