/*
 * Carries out the main window's source and palette commands. Each DoExecute gets a file or folder
 * through the dialog service, remembers the chosen folder and passes the path to the source, the
 * folder list or the palette library. Pasted or dropped data goes through CvReadOfferedData. It
 * decodes another program's picture file into a bitmap before the reader sees it and turns OLE
 * read failures into a message worded by the caller. The path helpers convert through UTF-16, so
 * no narrow encoding sits between Qt strings and filesystem paths.
 */
#include "app/forms/CvActions.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

#include "app/controls/CvControls.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSelectFolder.h"
#include "app/forms/RegionFormUnit.h"
#include "core/CvPictureCodec.h"
#include "platform/qt/WinOle.h"
#include "shell/velShellBaseExtension.h"

std::filesystem::path CvQtToPath(const QString& AFileName) { return std::filesystem::path(AFileName.toStdU16String()); }

QString CvPathToQt(const std::filesystem::path& AFileName) { return QString::fromStdU16String(AFileName.u16string()); }

// absolutePath resolves a relative name against the current folder. toStdString gives the result
// as UTF-8.
std::string CvFolderOf(const QString& AFileName) { return QFileInfo(AFileName).absolutePath().toStdString(); }

namespace {

// A picture file of a type only Qt reads, decoded by Qt's reader of that
// type alone: bytes offered under one type are never read as another.
HBITMAP DecodeWithQt(QByteArray& ABytes, const QString& AType, const std::string& AUnreadable) {
  // Qt may list several readers for one MIME type, and only the first is tried. Auto-detection is
  // turned off below, so bytes that don't fit that reader fail here and are never read by another
  // one.
  const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(AType.toLatin1());
  if (formats.isEmpty()) throw Exception(AUnreadable);
  // The buffer reads ABytes in place, which is why the bytes come by non-const reference. The
  // buffer and the reader are both locals, so the buffer outlives every read.
  QBuffer buffer(&ABytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, formats.first());
  reader.setAutoDetectImageFormat(false);
  // size() reads only the header. A positive size is checked before the full decode, so an
  // oversized picture is refused before its pixels are allocated.
  const QSize size = reader.size();
  if (size.width() > 0 && size.height() > 0) CheckPictureSize(size.width(), size.height());
  const QImage image = reader.read();
  if (image.isNull()) throw Exception(AUnreadable);
  // A header that gave no size is judged by the picture it gave.
  CheckPictureSize(image.width(), image.height());
  // A conversion that yields no bitmap is reported as running out of memory.
  HBITMAP bitmap = CreateBitmapFromImage(image);
  if (!bitmap) throw EOutOfMemory("Out of memory");
  return bitmap;
}

// The offered picture file as the bitmap a paste or a drop takes. Bytes of
// a kind Open reads are judged as Open judges them, by the same decoders, in
// its words: a picture too large is refused from its header, one cut short
// or damaged is refused. Only the types Open does not read go to Qt.
HBITMAP DecodeOfferedPicture(QByteArray ABytes, const QString& AType, const std::string& AUnreadable) {
  // This view points into ABytes and is valid only until ABytes is cleared below.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(ABytes.constData()), size_t(ABytes.size()));
  // Bytes the program's own decoders don't recognise are refused as damaged when they were offered
  // as one of the four types Open reads. Any other type goes to Qt.
  if (!IsPictureData(bytes)) {
    for (const char* type : {"image/bmp", "image/png", "image/jpeg", "image/gif"})
      if (AType == QLatin1String(type)) throw Exception(AUnreadable);
    return DecodeWithQt(ABytes, AType, AUnreadable);
  }
  std::unique_ptr<TBitmap32> picture;
  {
    std::unique_ptr<TCvPalette256> filePalette, usedPalette;
    // Only the bitmap part is asked for. The two palettes are dropped when this block ends.
    DecodePictureData(bytes, picture, filePalette, usedPalette, ipBitmap);
  }
  // The file's bytes are freed before the GDI bitmap is made, so the file, the decoded picture and
  // the new bitmap are never all held together.
  ABytes = QByteArray();
  return Bitmap32ToGdiBitmap(*picture);
}

}  // namespace

void CvReadOfferedData(const QMimeData* AData, const std::string& AUnreadable,
                       const std::function<void(IDataObject*)>& ARead) {
  // Another program's picture file is fetched from it once and decoded
  // here, before the reader sees a bitmap.
  QString type;
  // A non-empty type means a picture file came with the data and is decoded here. Otherwise the
  // data goes on unchanged.
  QByteArray file = FetchOfferedPicture(AData, type);
  if (!type.isEmpty()) {
    // Decoding errors are not caught here. Size and damage failures therefore reach the caller in
    // Open's own words rather than as AUnreadable.
    ARead(CreateBitmapDataObject(DecodeOfferedPicture(std::move(file), type, AUnreadable)).Get());
    return;
  }
  // A file list, or a picture already decoded in this program.
  try {
    // A null AData reaches ARead as a null data object. Only EOleSysError, whether from wrapping
    // or from inside ARead, becomes AUnreadable; every other exception passes through untouched.
    ARead(AData ? CreateMimeDataObject(AData).Get() : nullptr);
  } catch (const EOleSysError&) {
    throw Exception(AUnreadable);
  }
}

void CvReadClipboard(const std::function<void(IDataObject*)>& ARead) {
  const QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) throw Exception("The clipboard cannot be read");
  CvReadOfferedData(clipboard->mimeData(), "Invalid picture on the clipboard: its data cannot be read", ARead);
}

// Each link is set to null while the action still exists, so none stays attached to its component.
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
  // The last picture folder is the starting point. If the dialog returns false, the command ends
  // with nothing changed.
  QString fileName = QString::fromStdString(ReadPath());
  if (!DialogService().OpenFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  WritePath(CvFolderOf(fileName));
  // A single opened file replaces any folder list that was loaded.
  if (SourceFiles() && !SourceFiles()->Files().empty()) SourceFiles()->Clear();
  Source()->LoadFromFile(CvQtToPath(fileName));
}

TCvOpenFolderAction::TCvOpenFolderAction(QObject* AOwner) : TCvSourceFilesAction(AOwner) {
  setText(QStringLiteral("Open &folder..."));
}

void TCvOpenFolderAction::DoExecute() {
  // An empty result ends the command with nothing changed.
  const std::string folder = SelectFolder(GetOwnerWindow(), ReadPath(), true);
  if (folder.empty()) return;
  WritePath(folder);
  SourceFiles()->OpenFolder(std::filesystem::path(folder));
}

TCvPasteAction::TCvPasteAction(QObject* AOwner) : TCvSourceAction(AOwner) {
  setText(QStringLiteral("&Paste"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
}

// Disabled without a source. Otherwise it follows whether the source accepts what the clipboard
// holds right now.
bool TCvPasteAction::GetEnabled() {
  if (!Source()) return false;
  const QClipboard* clipboard = QApplication::clipboard();
  return clipboard && TCvSource::CanPaste(clipboard->mimeData());
}

void TCvPasteAction::DoExecute() {
  CvReadClipboard([this](IDataObject* AData) { Source()->LoadFromDataObject(AData); });
}

// The default creates the Region form over the source and lets it edit ARegion in place. The form
// object is local to this call.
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
  // Without options the dialog has nothing to work from, so the command does nothing.
  if (!Dest()->Options()) return;
  // The dialog edits a copy of the region. If the dialog throws, the source keeps its old region;
  // if it returns, the source always gets the copy back, changed or not.
  TRect region = Source()->Region();
  RunDialog(*Source(), region, *Dest()->Options());
  Source()->SetRegion(region);
}

TCvCloseAction::TCvCloseAction(QObject* AOwner) : TCvSourceAction(AOwner) { setText(QStringLiteral("&Close")); }

bool TCvCloseAction::GetEnabled() {
  // Enabled when either a folder list or a single picture is loaded. Close then clears whichever
  // of them exists.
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
  // The palette folder is remembered apart from the picture folder.
  WritePalettePath(CvFolderOf(fileName));
  PaletteLibrary()->LoadFromFile(CvQtToPath(fileName));
}

TCvSavePaletteAction::TCvSavePaletteAction(QObject* AOwner) : TvelShellAction(AOwner) {
  setText(QStringLiteral("&Save palette as..."));
}

TCvSavePaletteAction::~TCvSavePaletteAction() { SetPaletteStrip(nullptr); }

TCvDestPalette* TCvSavePaletteAction::PaletteStrip() const { return FPaletteStrip; }

// The old destroyed-connection is dropped first. Otherwise a strip set earlier could later null
// the pointer to a newer strip.
void TCvSavePaletteAction::SetPaletteStrip(TCvDestPalette* AStrip) {
  QObject::disconnect(FStripLink);
  FPaletteStrip = AStrip;
  if (AStrip)
    FStripLink = QObject::connect(AStrip, &QObject::destroyed, this, [this] { FPaletteStrip = nullptr; });
}

// Disabled when there is no strip or its palette has no colours.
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
