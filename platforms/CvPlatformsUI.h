#pragma once
// The option panels of the "Common" engines and of every platform family,
// attached to their writers' registry entries. Only the window needs them:
// the command-line mode converts without panels and without a display.
void RegisterPlatformDestEngineUIs();
