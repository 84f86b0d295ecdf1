#pragma once
// The program's start-up and shut-down of every unit, in a fixed order,
// before the mode word is looked at: nothing of the window toolkit's GUI
// side, so that the command-line mode needs no display. The program and the
// fuzz target of pasted pictures start the same way.

// The shell library, the job pool, the reader framework, the application
// components (the palette library), the writer framework, then the platform
// families. The reader registry starts empty by itself; the "Common" writers
// register first, as platform 0.
void StartUpProgram();
// The reverse.
void ShutDownProgram();
