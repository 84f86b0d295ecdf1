/*
 * Serves the program's version texts from a table fixed at build time and builds the About dialog,
 * whose main line is the product name and version. GetVersionValue is the only way into the table:
 * under GVersionLock it answers from GVersionCache, or else reads the table once and caches the
 * answer. ReadVersionTable counts each real lookup, and VersionTableReads reports that count.
 */
#include "app/forms/AboutFormUnit.h"

#include <QPalette>

#include <map>
#include <mutex>

#include "app/forms/CvVersion.h"

namespace {

std::mutex GVersionLock;
std::map<QString, QString> GVersionCache;
int GVersionReads = 0;

// The version table of the program, as the build states it.
QString ReadVersionTable(const QString& AName) {
  // The count rises before the lookup, so an unknown name counts too. The caller already holds
  // GVersionLock, which guards this counter.
  ++GVersionReads;
  static const std::map<QString, QString> LTable = {
      {QStringLiteral("ProductName"), QStringLiteral("Chromavert")},
      {QStringLiteral("FileDescription"), QStringLiteral("Chromavert")},
      {QStringLiteral("ProductVersion"), QStringLiteral(CV_PRODUCT_VERSION)},
      {QStringLiteral("FileVersion"), QStringLiteral(CV_FILE_VERSION)},
      {QStringLiteral("CompanyName"), QStringLiteral("Velmont Software")},
  };
  const auto it = LTable.find(AName);
  return it == LTable.end() ? QString() : it->second;
}

}  // namespace

QString GetVersionValue(const QString& AName) {
  const std::lock_guard<std::mutex> lock(GVersionLock);
  const auto it = GVersionCache.find(AName);
  if (it != GVersionCache.end()) return it->second;
  const QString value = ReadVersionTable(AName);
  // An empty answer is cached as well, so even an unknown name goes to the table only once.
  GVersionCache.emplace(AName, value);
  return value;
}

QString GetProductVersion() { return GetVersionValue(QStringLiteral("ProductVersion")); }

int VersionTableReads() {
  const std::lock_guard<std::mutex> lock(GVersionLock);
  return GVersionReads;
}

TAboutForm::TAboutForm(HWND AOwnerWindow) : TvelShellCustomDialogForm(AOwnerWindow, AOwnerWindow) {
  setWindowTitle(QStringLiteral("About"));
  setBackgroundRole(QPalette::Window);
  SetMainInstruction(QStringLiteral("Chromavert ") + GetProductVersion());
  SetActiveControl(AddOkButton(QString(), true, true));
}
