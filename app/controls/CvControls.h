#pragma once
// Small routines the application's windows, actions and workers share: the
// settings kept for the user, the two fit rules, nearest-neighbour
// enlargement for the views, PNG output settings, and the recognition and
// listing of picture files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/CvPictureCodec.h"
#include "platform/CvBitmap32.h"

class TCvBitmap;

// ---------------------------------------------------------------------------
// Settings: text values of the user's settings of organisation "Velmont
// Software", application "Chromavert" (on Windows the registry key
// HKEY_CURRENT_USER\Software\Velmont Software\Chromavert), read and written
// through the shell library's registry strings. A missing value reads as
// empty; a value that cannot be written raises the system's error. These
// are defined in the GUI library (app_controls_ui), beside the shell.

std::string ReadSetting(const std::string& AName);
void WriteSetting(const std::string& AName, const std::string& AValue);

// Folder of the last picture opened or saved.
std::string ReadPath();
void WritePath(const std::string& AValue);
// Folder of the last palette file opened or saved.
std::string ReadPalettePath();
void WritePalettePath(const std::string& AValue);
// Last destination folder of the batch conversion.
std::string ReadBatchPath();
void WriteBatchPath(const std::string& AValue);
// Text of the last platform and screen mode chosen.
std::string ReadLastPlatform();
void WriteLastPlatform(const std::string& AValue);
std::string ReadLastMode();
void WriteLastMode(const std::string& AValue);

// ---------------------------------------------------------------------------
// Fit rules: the size (packed, width in the low half) of a picture of
// ASourceWidth x ASourceHeight scaled to lie inside, or to cover, a box of
// AWidth x AHeight. A zero source side gives (0, 0); otherwise no side
// becomes 0.

uint64_t FitInside(double ASourceWidth, double ASourceHeight, int32_t AWidth, int32_t AHeight);
uint64_t FitCover(double ASourceWidth, double ASourceHeight, int32_t AWidth, int32_t AHeight);

// ---------------------------------------------------------------------------
// Nearest-neighbour enlargement for the views.

// ADest := (AWidth x AZoom) x (AHeight x AZoom), the whole of ASource resampled into it.
void StretchNearest(int32_t AWidth, int32_t AHeight, TBitmap32& ADest, const TBitmap32& ASource, int32_t AZoom);
void StretchNearestFromBitmap(int32_t AWidth, int32_t AHeight, TBitmap32& ADest, const TCvBitmap& ASource,
                              int32_t AZoom);
// AZoom 1 copies ASource; otherwise ADest := ASource's size times AZoom.
void ZoomNearest(TBitmap32& ADest, const TBitmap32& ASource, int32_t AZoom);
void ZoomNearestFromBitmap(TBitmap32& ADest, const TCvBitmap& ASource, int32_t AZoom);

// ---------------------------------------------------------------------------
// PNG output: a picture with the compression level and text chunk it is
// saved with.

struct TCvPngImage {
  TCvPictureView Picture;
  int32_t CompressionLevel = 6;
  std::string TextKeyword;
  std::string Text;

  std::vector<uint8_t> Encode() const { return EncodePng(Picture, CompressionLevel, TextKeyword, Text); }
};

// Names the program in a "Software" text chunk and asks for the strongest compression.
void PreparePngImage(TCvPngImage& APng);

// ---------------------------------------------------------------------------
// Picture files and folders

// The extension of a file name: from its last dot on, the dot included, or
// empty without a dot. A leading dot counts too: ".bmp" is a name with the
// extension ".bmp" and an empty base, as the command line and the folder
// listing both take it.
std::string FileExtension(const std::filesystem::path& AFileName);
// True for the extensions .JPG, .JPEG, .BMP, .PNG and .GIF in any letter case.
bool IsPictureFile(const std::filesystem::path& AFileName);
// Appends the picture files of AFolder (not its subfolders) in the order the
// file system gives them: bare names when ANamesOnly, else folder plus name.
// Only regular files count (links to them included).
// A folder that cannot be read adds nothing.
void ListFolderFiles(const std::filesystem::path& AFolder, std::vector<std::filesystem::path>& AList,
                     bool ANamesOnly);
// The nearest existing folder of APath (APath itself, else its parents),
// without a trailing delimiter unless it is a root; empty when none exists.
std::filesystem::path FindExistingFolder(const std::filesystem::path& APath);
