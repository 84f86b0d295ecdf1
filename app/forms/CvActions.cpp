#include "app/forms/CvActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>

#include "app/controls/CvControls.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSelectFolder.h"
#include "app/forms/RegionFormUnit.h"
#include "core/CvPictureCodec.h"
#include "shell/velShellBaseExtension.h"

std::filesystem::path CvQtToPath(const QString& AFileName) { return std::filesystem::path(AFileName.toStdU16String()); }

QString CvPathToQt(const std::filesystem::path& AFileName) { return QString::fromStdU16String(AFileName.u16string()); }

std::string CvFolderOf(const QString& AFileName) { return QFileInfo(AFileName).absolutePath().toStdString(); }

void CvReadOfferedData(const QMimeData* AData, const std::string& AUnreadable,
                       const std::function<void(const QMimeData*)>& ARead) {
  // Another program's picture is decoded only when it is read, and a large
  // one takes hundreds of megabytes: measured from its header first. Its
  // file is fetched from the other program once, for both.
  QSize offered;
  const std::unique_ptr<QMimeData> fetched = FetchOfferedPicture(AData, offered);
  if (!offered.isEmpty()) CheckPictureSize(offered.width(), offered.height());
  try {
    ARead(fetched ? fetched.get() : AData);
  } catch (const EOleSysError& E) {
    if (E.ErrorCode() != CLIPBRD_E_BAD_DATA) throw;
    throw Exception(AUnreadable);
  }
}

void CvReadClipboard(const std::function<void(const QMimeData*)>& ARead) {
  const QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) throw Exception("The clipboard cannot be read");
  CvReadOfferedData(clipboard->mimeData(), "Invalid picture on the clipboard: its data cannot be read", ARead);
}

TCvSourceDestAction::~TCvSourceDestAction() {
  SetSourceFiles(nullptr);
  SetSource(nullptr);
  SetDest(nullptr);
}

// ---------------------------------------------------------------------------

TCvOpenAction::TCvOpenAction(QObject* AOwner) : TCvSourceAction(AOwner) {
  setText(QStringLiteral("&Open..."));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

void TCvOpenAction::DoExecute() {
  TvelShellFilterArray filters;
  filters.AddDescribed(QStringLiteral("*.bmp;*.png;*.jpg;*.gif"), QStringLiteral("Images"));
  for (const char* extension : {"*.bmp", "*.png", "*.jpg", "*.gif"}) filters.Add(QString::fromLatin1(extension));
  filters.AddDescribed(QStringLiteral("*.*"), QStringLiteral("Any file"));
  QString fileName = QString::fromStdString(ReadPath());
  if (!DialogService().OpenFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  WritePath(CvFolderOf(fileName));
  if (SourceFiles() && !SourceFiles()->Files().empty()) SourceFiles()->Clear();
  Source()->LoadFromFile(CvQtToPath(fileName));
}

TCvOpenFolderAction::TCvOpenFolderAction(QObject* AOwner) : TCvSourceFilesAction(AOwner) {
  setText(QStringLiteral("Open &folder..."));
}

void TCvOpenFolderAction::DoExecute() {
  const std::string folder = SelectFolder(GetOwnerWindow(), ReadPath(), true);
  if (folder.empty()) return;
  WritePath(folder);
  SourceFiles()->OpenFolder(std::filesystem::path(folder));
}

TCvPasteAction::TCvPasteAction(QObject* AOwner) : TCvSourceAction(AOwner) {
  setText(QStringLiteral("&Paste"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
}

bool TCvPasteAction::GetEnabled() {
  if (!Source()) return false;
  const QClipboard* clipboard = QApplication::clipboard();
  return clipboard && TCvSource::CanPaste(clipboard->mimeData());
}

void TCvPasteAction::DoExecute() {
  CvReadClipboard([this](const QMimeData* AData) { Source()->LoadFromDataObject(AData); });
}

std::function<void(TCvSource&, TRect&, const TCvDestEngineOptions&)> TCvRegionAction::RunDialog =
    [](TCvSource& ASource, TRect& ARegion, const TCvDestEngineOptions& AOptions) {
      auto form = ShellCreateForm<TRegionForm>(&ASource);
      form->Execute(ARegion, AOptions);
    };

TCvRegionAction::TCvRegionAction(QObject* AOwner) : TCvSourceDestAction(AOwner) {
  setText(QStringLiteral("&Select region..."));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
}

bool TCvRegionAction::GetEnabled() { return Source() && Dest() && Source()->Picture(); }

void TCvRegionAction::DoExecute() {
  if (!Dest()->Options()) return;
  TRect region = Source()->Region();
  RunDialog(*Source(), region, *Dest()->Options());
  Source()->SetRegion(region);
}

TCvCloseAction::TCvCloseAction(QObject* AOwner) : TCvSourceAction(AOwner) { setText(QStringLiteral("&Close")); }

bool TCvCloseAction::GetEnabled() {
  return (SourceFiles() && !SourceFiles()->Files().empty()) || (Source() && Source()->Picture());
}

void TCvCloseAction::DoExecute() {
  if (Source()) Source()->Clear();
  if (SourceFiles()) SourceFiles()->Clear();
}

// ---------------------------------------------------------------------------

TCvOpenPaletteAction::TCvOpenPaletteAction(QObject* AOwner) : TvelShellAction(AOwner) {
  setText(QStringLiteral("&Open palette..."));
}

void TCvOpenPaletteAction::DoExecute() {
  TvelShellFilterArray filters;
  filters.AddDescribed(QStringLiteral("*.pal;*.act;*.gpl;*.png;*.bmp;*.gif"), QStringLiteral("Palettes"));
  for (const char* extension : {"*.pal", "*.act", "*.gpl", "*.png", "*.bmp", "*.gif"})
    filters.Add(QString::fromLatin1(extension));
  QString fileName = QString::fromStdString(ReadPalettePath());
  if (!DialogService().OpenFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  WritePalettePath(CvFolderOf(fileName));
  PaletteLibrary()->LoadFromFile(CvQtToPath(fileName));
}

TCvSavePaletteAction::TCvSavePaletteAction(QObject* AOwner) : TvelShellAction(AOwner) {
  setText(QStringLiteral("&Save palette as..."));
}

TCvSavePaletteAction::~TCvSavePaletteAction() { SetPaletteStrip(nullptr); }

TCvDestPalette* TCvSavePaletteAction::PaletteStrip() const { return FPaletteStrip; }

void TCvSavePaletteAction::SetPaletteStrip(TCvDestPalette* AStrip) {
  QObject::disconnect(FStripLink);
  FPaletteStrip = AStrip;
  if (AStrip)
    FStripLink = QObject::connect(AStrip, &QObject::destroyed, this, [this] { FPaletteStrip = nullptr; });
}

bool TCvSavePaletteAction::GetEnabled() { return FPaletteStrip && FPaletteStrip->Palette().GetCount() > 0; }

void TCvSavePaletteAction::DoExecute() {
  TvelShellFilterArray filters;
  filters.Add(QStringLiteral("*.pal"));
  QString fileName = QString::fromStdString(ReadPalettePath());
  if (!DialogService().SaveFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  // The default extension, as the system's save dialog adds it.
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".pal");
  WritePalettePath(CvFolderOf(fileName));
  FPaletteStrip->Palette().SaveToFile(CvQtToPath(fileName));
}
