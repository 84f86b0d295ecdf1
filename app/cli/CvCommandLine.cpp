/*
 * Runs the command-line mode. The mode word picks one engine class by mode name among the subtypes
 * of a platform looked up by name. The option pairs are parsed over the defaults of a fresh
 * options object of that class, and then the folder and its BMP files are found. Each file is
 * decoded, resized into the mode's size, converted, and its main stream is saved beside it. Every
 * failure is thrown, and the message ends up on standard error with exit code 1. CheckCommandLine
 * runs the same checks in the same order without converting.
 */
#include "app/cli/CvCommandLine.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/controls/CvControls.h"
#include "app/controls/CvDestWorkers.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvDestEngineOptions.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvStream.h"

namespace fs = std::filesystem;

namespace {

// ASCII only, so the result never depends on the C locale as std::tolower's would.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string LowerCase(std::string AText) {
  for (char& c : AText) c = LowerAscii(c);
  return AText;
}

std::string UpperCase(std::string AText) {
  for (char& c : AText) c = UpperAscii(c);
  return AText;
}

// Texts appended to one string. GCC 12 takes an inlined "literal" + string
// temporary for an overlapping copy (a false -Wrestrict); this never makes one.
std::string Join(std::initializer_list<std::string_view> AParts) {
  std::string result;
  for (const std::string_view part : AParts) result += part;
  return result;
}

// A signed decimal integer, nothing else around it.
bool ParseDecimal(const std::string& AText, int32_t AMin, int32_t AMax, int32_t& AValue) {
  size_t i = 0;
  bool negative = false;
  // A lone sign with no digits fails on the next line: for "-", i becomes 1, which equals the
  // size.
  if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) negative = AText[i++] == '-';
  if (i == AText.size()) return false;
  int64_t value = 0;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // The cap keeps the int64 from overflowing on long digit runs. For "99999999999" it stops at
    // the tenth digit, because 9999999999 is already past 2^32.
    if (value > int64_t(1) << 32) return false;  // far beyond any range asked for
  }
  if (negative) value = -value;
  // The range is checked after the sign is applied: for lightness, "-90" passes and "-91" fails.
  if (value < AMin || value > AMax) return false;
  AValue = int32_t(value);
  return true;
}

// Hexadecimal digits only (the text after a "$"), 0..AMax.
bool ParseHex(const std::string& AText, int64_t AMax, int32_t& AValue) {
  if (AText.empty()) return false;
  int64_t value = 0;
  for (char c : AText) {
    int32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * 16 + digit;
    // The check runs after each digit, so the value stays small and the first digit too many
    // fails. With AMax 0xFFFFFF, "1000000" fails at its seventh digit.
    if (value > AMax) return false;
  }
  AValue = int32_t(value);
  return true;
}

// The index of the first matching caption is cast to the enum, so the third caption gives enum
// value 2. The caption list must therefore follow the enum's order.
template <class TEnum, class TCaptions>
bool ParseName(const std::string& AText, const TCaptions& ACaptions, TEnum& AValue) {
  for (size_t i = 0; i < ACaptions.size(); ++i)
    if (SameNameIgnoringBlanks(AText, ACaptions[i])) {
      AValue = static_cast<TEnum>(i);
      return true;
    }
  return false;
}

// Ends a run with a message on standard error.
class ECommandLine : public Exception {
public:
  using Exception::Exception;
};

// DefaultOptions refreshes every field but FillColor from the engine, so the fill colour starts at
// 0 unless "fc" is given.
struct TCommandLineOptions {
  TCvPositionMode Position = TCvPositionMode::poFitSourceInResult;
  int32_t FillColor = 0;
  TCvDitherMethod DitherMethod = TCvDitherMethod::dmFloydSteinberg;
  int32_t ErrorDiffusion = 90;
  int32_t LightnessFix = 0;

  // Writes all five fields into an engine's options object. ConvertFile does this for every file
  // on a fresh object.
  void ApplyTo(TCvDestEngineOptions& AOptions) const {
    AOptions.SetPosition(Position);
    AOptions.SetFillColor(FillColor);
    AOptions.SetDitherMethod(DitherMethod);
    AOptions.SetErrorDiffusion(ErrorDiffusion);
    AOptions.SetLightnessFix(LightnessFix);
  }
};

// The defaults of a fresh options object of the mode.
TCommandLineOptions DefaultOptions(const TCvDestEngineClass& AClass) {
  TCommandLineOptions result;
  // A throwaway engine, made only to read the defaults of a new options object.
  std::unique_ptr<TCvDestEngine> engine = AClass.Create();
  std::unique_ptr<TCvDestEngineOptions> defaults = engine->CreateOptions();
  result.Position = defaults->Position();
  result.DitherMethod = defaults->DitherMethod();
  result.ErrorDiffusion = defaults->ErrorDiffusion();
  result.LightnessFix = defaults->LightnessFix();
  return result;
}

// ADefaults, then the pairs from argument 3 on; the first bad pair ends the
// run.
TCommandLineOptions ParseOptions(TCommandLineOptions ADefaults, const std::vector<std::string>& AArgs) {
  TCommandLineOptions& result = ADefaults;
  // Arguments 0 to 2 are the program, the mode word and the folder; pairs start at 3. For "prog
  // GMX160 dir /p fit /ed 50", i takes 3 and then 5.
  for (size_t i = 3; i < AArgs.size(); i += 2) {
    std::string key = LowerCase(AArgs[i]);
    // A single leading slash is optional: "/ED" and "ed" both name error diffusion once lowered.
    if (!key.empty() && key[0] == '/') key.erase(0, 1);
    // A key in last place, with no value after it.
    if (i + 1 >= AArgs.size()) throw ECommandLine("Invalid parameter");
    const std::string& value = AArgs[i + 1];
    bool ok;
    if (key == "p")
      ok = ParseName(value, CvPositionModeCaptions, result.Position);
    else if (key == "fc")
      ok = ParseHex(value, 0xFFFFFF, result.FillColor);
    else if (key == "dm")
      ok = ParseName(value, CvDitherMethodCaptions, result.DitherMethod);
    else if (key == "ed")
      ok = ParseDecimal(value, 0, 100, result.ErrorDiffusion);
    else if (key == "lf")
      ok = ParseDecimal(value, -90, 90, result.LightnessFix);
    else
      throw ECommandLine("Invalid parameter: " + key);
    // A known key with a bad value names the value, while an unknown key names the key.
    if (!ok) throw ECommandLine("Invalid parameter: " + value);
  }
  return result;
}

// The folder argument as a path ending in a delimiter. Nothing left after
// the quotes and blanks is no folder at all (never the root).
std::string FolderArgument(std::string AText) {
  // The closing quote is removed only when an opening quote was, so a text that only ends in a
  // quote keeps it.
  if (!AText.empty() && AText.front() == '"') {
    AText.erase(0, 1);
    if (!AText.empty() && AText.back() == '"') AText.pop_back();
  }
  // Trims every byte up to 0x20 at both ends, control characters as well as blanks.
  size_t first = 0, last = AText.size();
  while (first < last && static_cast<unsigned char>(AText[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(AText[last - 1]) <= ' ') --last;
  AText = AText.substr(first, last - first);
  if (AText.empty()) throw ECommandLine("Please provide a directory name");
  // The trailing separator lets callers join the folder and a name by plain appending: "pics"
  // becomes "pics/" on POSIX.
  if (AText.back() != fs::path::preferred_separator) AText += fs::path::preferred_separator;
  return AText;
}

// The BMP files of the folder in the order the file system lists them.
// Only regular files (or links to them): reading a pipe or a device named
// like a picture would wait forever.
std::vector<std::string> ListBmpFiles(const std::string& AFolder) {
  std::vector<std::string> result;
  std::error_code ec;
  // An error when opening or advancing ends the listing quietly with the names found so far.
  for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as not regular and is skipped.
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    // The extension is compared in upper case, so ".bmp" and ".Bmp" match, and a name that is only
    // ".bmp" counts too.
    if (UpperCase(FileExtension(name)) == ".BMP") result.push_back(std::move(name));
  }
  return result;
}

// Two pictures of one run that differ only in their extension's letter case
// ("x.bmp", "x.BMP") share a target; the second must not replace the first.
// Equivalence also catches names that a case-insensitive file system takes
// for one file.
void CheckNotWrittenBefore(const fs::path& ATarget, const std::vector<fs::path>& AWritten) {
  for (const fs::path& written : AWritten) {
    std::error_code ec;
    // A target that is not on disk yet makes equivalent fail into false, so only the plain
    // comparison can catch it then.
    if (written == ATarget || fs::equivalent(written, ATarget, ec))
      throw ECommandLine("File \"" + ATarget.string() + "\" was already written in this run");
  }
}

void ConvertFile(const TCvDestEngineClass& AClass, TCvDestEngine& AEngine, const TCommandLineOptions& AParsed,
                 const std::string& AFolder, const std::string& AName, std::vector<fs::path>& AWritten) {
  // Any failure from here on propagates to RunConversion and ends the whole run.
  const TCvPicture picture = DecodeBmp(ReadPictureFile(fs::path(AFolder + AName)));
  std::unique_ptr<TBitmap32> bitmap32;
  std::unique_ptr<TCvPalette256> filePalette, usedPalette;
  BitmapToBitmap32(picture, bitmap32, filePalette, usedPalette, ipBitmap);
  if (!bitmap32) RaiseInternalError();

  std::unique_ptr<TCvDestEngineOptions> options = AEngine.CreateOptions();
  AParsed.ApplyTo(*options);

  TCvDestResizeJob resize(bitmap32.get(), options->GetWidth(), options->GetHeight(), options->GetPixelAspect(),
                          options->Position(), false);
  const TBitmap32* resized = resize.Execute(uint32_t(AParsed.FillColor));
  if (!resized) RaiseInternalError();

  TCvDestProgress progress;
  // Never set, so each conversion runs to its end.
  const std::atomic<bool> cancel{false};
  std::unique_ptr<TCvStreamList> streams;
  AClass.Convert(&cancel, *resized, nullptr, nullptr, options.get(), &progress, streams);

  // A conversion that gives no stream writes nothing, yet the file is still reported as OK.
  if (streams && streams->Count() > 0) {
    TCvStream* main = streams->GetStream(0);
    // The stem is the name without its extension: for "cat.BMP" the target is the folder plus
    // "cat." plus the main stream's extension.
    const std::string stem = AName.substr(0, AName.size() - FileExtension(AName).size());
    const fs::path target(AFolder + stem + "." + main->Extension());
    // Checked before saving, so a clash ends the run before anything is overwritten.
    CheckNotWrittenBefore(target, AWritten);
    SaveStreamTree(*main, target);
    AWritten.push_back(target);
  }
}

// The folder argument and the BMP files of that folder, after the options
// have been read.
std::vector<std::string> FindFiles(const std::vector<std::string>& AArgs, std::string& AFolder) {
  // Two arguments or fewer means the folder is missing. Options are parsed before this, so a bad
  // pair is reported first.
  if (AArgs.size() <= 2) throw ECommandLine("Please provide a directory name");
  AFolder = FolderArgument(AArgs[2]);
  std::error_code ec;
  if (!fs::is_directory(fs::path(AFolder), ec)) throw ECommandLine("Directory not found");
  std::vector<std::string> files = ListBmpFiles(AFolder);
  if (files.empty()) throw ECommandLine("Bmp files not found");
  return files;
}

int RunConversion(const std::vector<std::string>& AArgs, const TCvDestEngineClass& AClass) {
  const TCommandLineOptions parsed = ParseOptions(DefaultOptions(AClass), AArgs);
  std::string folder;
  const std::vector<std::string> files = FindFiles(AArgs, folder);

  // One engine serves every file, but each file gets its own options object in ConvertFile.
  std::unique_ptr<TCvDestEngine> engine = AClass.Create();
  const std::string count = std::to_string(files.size());
  WriteStdOut(count + " bmp file(s) found. Processing:\r\n");
  std::vector<fs::path> written;
  for (size_t k = 0; k < files.size(); ++k) {
    // The line stays open, as in "(2/5) a.bmp...". On success, "\b\b\b" backs over the three dots
    // and writes ": OK" in their place.
    WriteStdOut(Join({"(", std::to_string(k + 1), "/", count, ") ", files[k], "..."}));
    try {
      ConvertFile(AClass, *engine, parsed, folder, files[k], written);
    } catch (const std::exception& e) {
      // The CR LF closes the open progress line.
      WriteStdErr(std::string("\r\n") + e.what());
      // The first failing file stops the run; files converted before it stay written.
      return CvCommandLineErrorExitCode;
    }
    WriteStdOut("\b\b\b: OK\r\n");
  }
  return 0;
}

void WriteTo(std::FILE* AFile, const std::string& AText) {
  if (AText.empty()) return;
  std::fwrite(AText.data(), 1, AText.size(), AFile);
  // Flushing after every write keeps standard output and standard error in the order they were
  // written.
  std::fflush(AFile);
}

}  // namespace

bool SameNameIgnoringBlanks(const std::string& AValue, const std::string& AName) {
  std::string name;
  name.reserve(AName.size());
  for (char c : AName)
    if (c != ' ') name += c;
  // Blanks are stripped from AName only, then both sides are lowered: "fitsource" matches a
  // caption "Fit Source", while "fit source" does not.
  return LowerCase(AValue) == LowerCase(name);
}

std::vector<std::string> CheckCommandLine(const std::vector<std::string>& AArgs) {
  // Empty defaults are enough here because only the validity of the pairs matters; the parsed
  // values are dropped.
  ParseOptions(TCommandLineOptions{}, AArgs);
  std::string folder;
  return FindFiles(AArgs, folder);
}

void WriteStdOut(const std::string& AText) { WriteTo(stdout, AText); }
void WriteStdErr(const std::string& AText) { WriteTo(stderr, AText); }

bool RunCommandLineMode(const std::vector<std::string>& AArgs, int& AExitCode) {
  if (AArgs.size() < 2) return false;
  const std::string word = UpperCase(AArgs[1]);
  std::string modeName;
  if (word == "GMX160")
    modeName = "160x200x4";
  else if (word == "GMX640")
    modeName = "640x200x4";
  else
    return false;

  // Preset to the error code, so any throw that escapes before RunConversion returns reports a
  // failure.
  AExitCode = CvCommandLineErrorExitCode;
  try {
    const TCvDestEngineClass* engineClass = nullptr;
    const TCvDestEngineList& list = EngineList();
    // The first subtype whose mode name matches wins. A missing platform or mode leaves
    // engineClass null.
    const int32_t platform = list.IndexOfPlatform("Scorpion GMX");
    if (platform >= 0) {
      const TCvDestSubTypes* modes = list.GetSubTypes(platform);
      for (int32_t i = 0; i < modes->Count() && !engineClass; ++i)
        if (modes->GetEngineClass(i)->GetModeName() == modeName) engineClass = modes->GetEngineClass(i);
    }
    if (!engineClass) RaiseInternalError();
    AExitCode = RunConversion(AArgs, *engineClass);
  } catch (const std::exception& e) {
    // Here the message has no leading CR LF, unlike a failure inside the file loop.
    WriteStdErr(e.what());
    AExitCode = CvCommandLineErrorExitCode;
  }
  return true;
}
