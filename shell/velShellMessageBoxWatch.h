#pragma once
#include <functional>

class TvelShellMessageBoxForm;

// Watches every message box the moment before it shows modally (tests set
// one, so that a box nobody answers fails the test instead of waiting): a
// result other than 0 ends the box with that result, never shown. Null
// shows every box.
using TvelShellMessageBoxWatch = std::function<int(TvelShellMessageBoxForm& ABox)>;
void SetShellMessageBoxWatch(TvelShellMessageBoxWatch AWatch);
