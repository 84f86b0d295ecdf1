// The settings routines of CvControls. They live in the GUI library: the
// values go through the shell library's registry strings, the one path (and
// the one error text) every part of the program uses for them.
#include "app/controls/CvControls.h"

#include <QString>

#include "shell/velShellBaseExtension.h"

namespace {
const QString SettingsKey = QStringLiteral("Software\\Velmont Software\\Chromavert");
}  // namespace

std::string ReadSetting(const std::string& AName) {
  return RegReadString(SettingsKey, QString::fromStdString(AName)).toStdString();
}

void WriteSetting(const std::string& AName, const std::string& AValue) {
  RegWriteString(SettingsKey, QString::fromStdString(AName), QString::fromStdString(AValue));
}

std::string ReadPath() { return ReadSetting("Path"); }
void WritePath(const std::string& AValue) { WriteSetting("Path", AValue); }
std::string ReadPalettePath() { return ReadSetting("PalettePath"); }
void WritePalettePath(const std::string& AValue) { WriteSetting("PalettePath", AValue); }
std::string ReadBatchPath() { return ReadSetting("BatchPath"); }
void WriteBatchPath(const std::string& AValue) { WriteSetting("BatchPath", AValue); }
std::string ReadLastPlatform() { return ReadSetting("LastPlatform"); }
void WriteLastPlatform(const std::string& AValue) { WriteSetting("LastPlatform", AValue); }
std::string ReadLastMode() { return ReadSetting("LastMode"); }
void WriteLastMode(const std::string& AValue) { WriteSetting("LastMode", AValue); }
