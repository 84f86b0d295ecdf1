#pragma once
// The command-line mode: "chromavert GMX160|GMX640 <folder> [key value]..."
// turns every BMP file of a folder into Scorpion GMX screen files beside it,
// without a window and without a display. Progress goes to standard output,
// errors to standard error, both as plain streams.
#include <string>
#include <vector>

// The exit status of a run that ended in an error (a bad argument, a missing
// folder, a file that failed). A run that converted every file exits with 0.
constexpr int CvCommandLineErrorExitCode = 1;

// Looks at the user's arguments (AArgs[0] is the program). Returns false,
// without writing anything, when there is no argument or the first is
// neither "GMX160" nor "GMX640" (any case): the window is the caller's
// business then. Otherwise it runs the conversion, errors included, sets
// AExitCode and returns true.
bool RunCommandLineMode(const std::vector<std::string>& AArgs, int& AExitCode);

// The checks a run makes of its arguments (AArgs[0] is the program, AArgs[1]
// the mode word) before it converts, in its order: the option pairs from
// AArgs[3] on, the folder argument, the folder, its BMP files. Returns the
// files in the order the file system lists them; throws an Exception with
// the message the run would end with.
std::vector<std::string> CheckCommandLine(const std::vector<std::string>& AArgs);

// True when AValue equals AName with every blank (U+0020) of AName removed,
// letter case ignored. AValue itself is not stripped.
bool SameNameIgnoringBlanks(const std::string& AValue, const std::string& AName);

// Plain writes to standard output and standard error, flushed at once so
// that the two streams interleave in the order written. An empty text
// writes nothing.
void WriteStdOut(const std::string& AText);
void WriteStdErr(const std::string& AText);
