/*
 * Turns the destination's result into files, clipboard data and view settings through a family of
 * actions bound to the linked destination. The picture saves share one path: DoExecute asks for a
 * file name in the folder remembered by ReadPath, adds the format's extension when none was typed
 * and stores the chosen folder, then SaveTo writes the main picture and each extra frame through
 * the virtual CreateGraphic and Encode, which the PNG, GIF and sample subclasses override.
 * Captions and shortcuts that depend on the subclass are set in AfterConstruction, where virtual
 * calls reach the subclass. Native saves write one stream with its sub-streams, and the batch
 * action runs whatever dialog RunDialog holds.
 */
#include "app/forms/CvDestActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

#include "app/controls/CvControls.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvFlickPreview.h"
#include "app/controls/CvImageViews.h"
#include "app/forms/CvBatchConvert.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvStream.h"
#include "shell/velShellBaseExtension.h"

// ---------------------------------------------------------------------------
// Saving rules

TCvPicture CvDibToPicture(const TCvDIB& ADib) {
  // Only 1, 4, 8, 24 and 32 bits per pixel are accepted; any other depth raises an internal error.
  const int32_t bits = ADib.BitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) RaiseInternalError();
  // Bits of one row rounded up to whole bytes: width 10 at 4 bits gives (40 + 7) / 8 = 5; width 3
  // at 32 bits gives 12. BytesPerLine may be larger because of padding, but never smaller.
  const int64_t rowBytes = (int64_t(ADib.Width) * bits + 7) / 8;
  // Ensures Bits holds Height rows of BytesPerLine each, so the row pointer built below stays
  // inside the buffer.
  if (ADib.Width <= 0 || ADib.Height <= 0 || ADib.BytesPerLine < rowBytes ||
      int64_t(ADib.Bits.size()) < int64_t(ADib.BytesPerLine) * ADib.Height)
    RaiseInternalError();
  TCvPicture picture(ADib.Width, ADib.Height, uint8_t(bits == 32 ? 24 : bits));
  for (int32_t y = 0; y < ADib.Height; ++y) {
    // Bottom-up rows: the top row is the last in memory.
    const uint8_t* row = ADib.Bits.data() + size_t(ADib.Height - 1 - y) * size_t(ADib.BytesPerLine);
    uint8_t* target = picture.ScanLine(y);
    if (bits == 32) {
      // Keeps the first three bytes of each four-byte pixel and drops the fourth: pixel 2 reads
      // bytes 8 to 10 and writes bytes 6 to 8.
      for (int32_t x = 0; x < ADib.Width; ++x) std::copy_n(row + 4 * x, 3, target + 3 * x);
    } else {
      // Only rowBytes are copied, so line padding never reaches the picture.
      std::copy_n(row, size_t(rowBytes), target);
    }
  }
  if (bits <= 8) {
    // Every index a pixel uses must have a colour, or the encoders refuse
    // the picture: missing entries are black, as the views show them.
    uint32_t highest = 0;
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x) highest = std::max(highest, picture.GetPixel(x, y));
    // The larger of the table size and the highest used index plus one, capped at 2^bits: a 4-bit
    // picture with a 3-entry table and highest index 7 gets 8 entries, while a table longer than
    // 16 entries is cut to 16.
    const size_t count = std::max<size_t>(ADib.ColorTable.size(), size_t(highest) + 1);
    picture.Palette().resize(std::min<size_t>(count, size_t(1) << bits));
    for (size_t i = 0; i < ADib.ColorTable.size() && i < picture.Palette().size(); ++i) {
      const uint32_t color = ADib.ColorTable[i];
      // Each table entry is read as 0x00RRGGBB; bits 16–23, 8–15 and 0–7 fill the entry in that
      // order.
      picture.Palette()[i] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
    }
  }
  return picture;
}

std::filesystem::path CvFrameFileName(const std::filesystem::path& AFileName, int32_t AIndex) {
  // The extension includes its dot: for "pic.png" and AIndex 2, extension is ".png", stem is "pic"
  // and the result is "pic.2.png" in the same folder.
  const std::string extension = FileExtension(AFileName.filename());
  const std::string name = AFileName.filename().string();
  const std::string stem = name.substr(0, name.size() - extension.size());
  return AFileName.parent_path() / (stem + "." + std::to_string(AIndex) + extension);
}

namespace {

std::string UpperExtension(const std::string& AExtension) {
  if (AExtension.empty()) return "RAW";
  std::string result = AExtension;
  // Cast to unsigned char because std::toupper is undefined for negative char values.
  for (char& c : result) c = char(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

void AddStreamCaption(const TCvStream& AStream, std::string& ACaption) {
  // The slash goes only between parts; the recursion below is depth first, so a stream "scr" with
  // sub-streams "pal" and "" gives "SCR/PAL/RAW".
  if (!ACaption.empty()) ACaption += "/";
  ACaption += UpperExtension(AStream.Extension());
  for (int32_t i = 0; i < AStream.SubStreamCount(); ++i) AddStreamCaption(*AStream.GetSubStream(i), ACaption);
}

// The source's name with its extension replaced, in the folder of "Path".
QString ProposedName(TCvSource* ASource, const std::string& AExtension) {
  std::string name = ASource ? ASource->Name() : std::string();
  // FileExtension includes its dot, so "photo.jpg" with "bmp" becomes "photo.bmp"; a missing
  // source leaves the name empty.
  if (!name.empty()) name = name.substr(0, name.size() - FileExtension(name).size()) + "." + AExtension;
  const std::string folder = ReadPath();
  // With no stored folder the bare name is proposed; with no name, the folder alone.
  if (folder.empty()) return QString::fromStdString(name);
  if (name.empty()) return QString::fromStdString(folder);
  return CvPathToQt(std::filesystem::path(folder) / name);
}

// The default extension, as the system's save dialog adds it.
QString WithDefaultExtension(const QString& AFileName, const std::string& AExtension) {
  // Any typed suffix is kept, even one of another format: "a.png" stays as is when saving BMP,
  // while "pic" becomes "pic.bmp".
  if (!QFileInfo(AFileName).suffix().isEmpty()) return AFileName;
  return AFileName + "." + QString::fromStdString(AExtension);
}

}  // namespace

std::string CvStreamCaption(const TCvStream& AStream) {
  std::string caption;
  AddStreamCaption(AStream, caption);
  return caption;
}

TCvPicture CvMakeSample(const TBitmap32& AResized, const TBitmap32& AResult) {
  // Left picture, a 16-pixel gap, then the right picture; 320x200 and 320x256 give 656x256, and
  // the 200-row picture starts at row (256 - 200) / 2 = 28.
  const int32_t width = AResized.Width() + 16 + AResult.Width();
  const int32_t height = std::max(AResized.Height(), AResult.Height());
  TCvPicture sample(width, height, 24);
  // All bytes 0xFF make the uncovered area white.
  std::fill(sample.Pixels().begin(), sample.Pixels().end(), uint8_t(0xFF));
  auto draw = [&](const TBitmap32& APicture, int32_t ALeft) {
    const int32_t top = (height - APicture.Height()) / 2;
    for (int32_t y = 0; y < APicture.Height(); ++y) {
      const TColor32* row = APicture.ScanLine(y);
      uint8_t* target = sample.ScanLine(top + y) + 3 * size_t(ALeft);
      for (int32_t x = 0; x < APicture.Width(); ++x) {
        // The three low bytes of each TColor32 fill the three bytes of a 24-bit pixel in the same
        // order; the top byte is dropped.
        target[3 * x] = uint8_t(row[x]);
        target[3 * x + 1] = uint8_t(row[x] >> 8);
        target[3 * x + 2] = uint8_t(row[x] >> 16);
      }
    }
  };
  draw(AResized, 0);
  // The right picture's left edge is AResized.Width() + 16.
  draw(AResult, width - AResult.Width());
  return sample;
}

// ---------------------------------------------------------------------------

TCvDestCopyAction::TCvDestCopyAction(QObject* AOwner) : TCvDestAction(AOwner) {
  setText(QStringLiteral("&Copy"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
}

void TCvDestCopyAction::DoExecute() {
  QClipboard* clipboard = QApplication::clipboard();
  // Raises when Qt supplies no clipboard object.
  if (!clipboard) throw Exception("The clipboard cannot be opened");
  clipboard->clear();
  const TBitmap32 pixels = DibToBitmap32(*Dest()->ResultBitmap());
  clipboard->setImage(CvBitmap32ImageCopy(pixels));
}

TCvDestPasteAction::TCvDestPasteAction(QObject* AOwner) : TCvDestAction(AOwner) {
  setText(QStringLiteral("&Paste"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
}

bool TCvDestPasteAction::GetEnabled() {
  if (!TCvDestAction::GetEnabled()) return false;
  const QClipboard* clipboard = QApplication::clipboard();
  // Enabled only when the clipboard's current data is something the destination accepts as a
  // pasted result.
  return clipboard && TCvDest::CanPasteResult(clipboard->mimeData());
}

void TCvDestPasteAction::DoExecute() {
  CvReadClipboard([this](IDataObject* AData) { Dest()->PasteResult(AData); });
}

// ---------------------------------------------------------------------------

TCvDestSaveAsBmpAction::TCvDestSaveAsBmpAction(QObject* AOwner) : TCvDestAction(AOwner) {}

void TCvDestSaveAsBmpAction::AfterConstruction() {
  // GetExtension is virtual and this runs after construction, so the PNG subclass gets "Save as
  // &PNG..." here.
  std::string upper = GetExtension();
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  setText(QStringLiteral("Save as &%1...").arg(QString::fromStdString(upper)));
  setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  TCvDestAction::AfterConstruction();
}

std::unique_ptr<TCvPicture> TCvDestSaveAsBmpAction::CreateGraphic(int32_t AIndex) {
  // Index 0 is the result itself; any higher index reads frame AIndex - 1 of the screen list,
  // which must have a DIB handle.
  if (AIndex == 0) return std::make_unique<TCvPicture>(CvDibToPicture(*Dest()->ResultBitmap()));
  const TCvBitmap* frame = Dest()->Screens()->GetBitmap(AIndex - 1);
  if (!frame->Handle()) RaiseInternalError();
  return std::make_unique<TCvPicture>(CvDibToPicture(*frame->Handle()));
}

std::vector<uint8_t> TCvDestSaveAsBmpAction::Encode(const TCvPicture& APicture, int32_t) const {
  return EncodeBmp(APicture.View());
}

int32_t TCvDestSaveAsBmpAction::FrameCount() const {
  // No destination or no screen list means no extra frames.
  return Dest() && Dest()->Screens() ? Dest()->Screens()->Count() : 0;
}

void TCvDestSaveAsBmpAction::DoExecute() {
  const std::string extension = GetExtension();
  TvelShellFilterArray filters;
  filters.Add(QString::fromStdString("*." + extension));
  QString fileName = ProposedName(Source(), extension);
  // A false return means the dialog was cancelled: nothing is saved and the folder is not stored.
  if (!DialogService().SaveFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  fileName = WithDefaultExtension(fileName, extension);
  // The folder stored here is where ProposedName starts next time.
  WritePath(CvFolderOf(fileName));
  SaveTo(CvQtToPath(fileName));
}

void TCvDestSaveAsBmpAction::SaveTo(const std::filesystem::path& AFileName) {
  SaveFileReplacing(AFileName, Encode(*CreateGraphic(0), 0));
  const int32_t frames = FrameCount();
  // Frame files are numbered from 0 while graphic indexes start at 1: CreateGraphic(1) becomes
  // "pic.0.bmp" next to "pic.bmp".
  for (int32_t i = 0; i < frames; ++i) SaveFileReplacing(CvFrameFileName(AFileName, i), Encode(*CreateGraphic(i + 1), i + 1));
}

void TCvDestSaveAsPngAction::AfterConstruction() {
  TCvDestSaveAsBmpAction::AfterConstruction();
  // Clears the Ctrl+Shift+S shortcut inherited from the BMP action, so only BMP keeps it.
  setShortcut(QKeySequence());
  TCvDestAction::AfterConstruction();
}

std::vector<uint8_t> TCvDestSaveAsPngAction::Encode(const TCvPicture& APicture, int32_t) const {
  TCvPngImage png;
  png.Picture = APicture.View();
  PreparePngImage(png);
  return png.Encode();
}

void TCvDestSaveAsGifAction::AfterConstruction() {
  TCvDestSaveAsBmpAction::AfterConstruction();
  setShortcut(QKeySequence());
  TCvDestAction::AfterConstruction();
}

bool TCvDestSaveAsGifAction::GetEnabled() {
  // Only results of at most 8 bits per pixel, which have colour indexes, can be saved as GIF.
  return TCvDestAction::GetEnabled() && Dest()->ResultBitmap()->BitsPerPixel <= 8;
}

std::vector<uint8_t> TCvDestSaveAsGifAction::Encode(const TCvPicture& APicture, int32_t) const {
  // The encoder writes the picture's palette as the one global colour table
  // and no local table, the result picture and the frames alike.
  return EncodeGif(APicture.View());
}

void TCvDestSaveAsSampleAction::AfterConstruction() {
  TCvDestSaveAsPngAction::AfterConstruction();
  // Replaces the caption the base built from the extension.
  setText(QStringLiteral("Save as Sample"));
  setVisible(false);
  TCvDestAction::AfterConstruction();
}

// Needs the resized source picture, which CreateGraphic places at the left.
bool TCvDestSaveAsSampleAction::GetEnabled() { return TCvDestAction::GetEnabled() && Dest()->Resized(); }

std::unique_ptr<TCvPicture> TCvDestSaveAsSampleAction::CreateGraphic(int32_t) {
  // The index is ignored; with FrameCount 0, SaveTo writes only this one picture.
  return std::make_unique<TCvPicture>(CvMakeSample(*Dest()->Resized(), DibToBitmap32(*Dest()->ResultBitmap())));
}

// ---------------------------------------------------------------------------

TCvDestSaveAsScrAction::TCvDestSaveAsScrAction(QObject* AOwner, int32_t AStreamIndex)
    : TCvDestAction(AOwner), FStreamIndex(AStreamIndex) {
  // Only the first native stream gets Ctrl+S.
  if (AStreamIndex == 0) setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

TCvStream* TCvDestSaveAsScrAction::Stream() const {
  TCvStreamList* streams = Dest() ? Dest()->Streams() : nullptr;
  // An index past the stream count gives null, which disables the action and hides it.
  return streams && streams->Count() > FStreamIndex ? streams->GetStream(FStreamIndex) : nullptr;
}

bool TCvDestSaveAsScrAction::GetEnabled() { return TCvDestAction::GetEnabled() && Stream(); }

QString TCvDestSaveAsScrAction::GetCaption() {
  // An empty caption while disabled.
  if (!GetEnabled()) return QString();
  return QStringLiteral("Save as &%1...").arg(QString::fromStdString(CvStreamCaption(*Stream())));
}

void TCvDestSaveAsScrAction::DoExecute() {
  TCvStream& stream = *Stream();
  const std::string extension = stream.Extension();
  TvelShellFilterArray filters;
  const std::string platform = Dest()->Engine() ? Dest()->Engine()->GetPlatformName() : std::string();
  // The filter text names the engine's platform; without an engine it reads " image".
  filters.AddDescribed(QString::fromStdString("*." + extension), QString::fromStdString(platform + " image"));
  QString fileName = ProposedName(Source(), extension);
  if (!DialogService().SaveFileName(GetOwnerWindow(), QString(), filters.GetQtFilter(), fileName)) return;
  fileName = WithDefaultExtension(fileName, extension);
  WritePath(CvFolderOf(fileName));
  SaveStreamTree(stream, CvQtToPath(fileName));
}

// ---------------------------------------------------------------------------

TCvDestViewZoomAction::TCvDestViewZoomAction(QObject* AOwner, int32_t AZoomFactor)
    : TCvDestAction(AOwner), FZoomFactor(AZoomFactor) {
  setText(QStringLiteral("Zoom x&%1").arg(AZoomFactor));
  // Qt's digit keys are consecutive, so factor 2 gives Ctrl+2.
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + AZoomFactor)));
  setCheckable(true);
}

// Checked only while the destination's zoom equals this action's factor, so one zoom action of a
// set shows as checked.
bool TCvDestViewZoomAction::GetChecked() { return Dest() && Dest()->UserZoom() == FZoomFactor; }

void TCvDestViewZoomAction::DoExecute() { Dest()->SetUserZoom(FZoomFactor); }

TCvDestViewNativePARAction::TCvDestViewNativePARAction(QObject* AOwner) : TCvDestAction(AOwner) {
  setText(QStringLiteral("&Native pixel aspect ratio"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  setCheckable(true);
}

bool TCvDestViewNativePARAction::GetChecked() { return Dest() && !Dest()->NativePixelAspect(); }

void TCvDestViewNativePARAction::DoExecute() { Dest()->SetNativePixelAspect(!Dest()->NativePixelAspect()); }

TCvDestViewNativeImageAction::TCvDestViewNativeImageAction(QObject* AOwner) : TCvDestAction(AOwner) {
  setText(QStringLiteral("&Show flickering images"));
  setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  setCheckable(true);
}

// Needs the destination to have flicker screens and HasDwmFlush to be true.
bool TCvDestViewNativeImageAction::GetEnabled() { return Dest() && Dest()->HasScreens() && HasDwmFlush(); }

// Shows unchecked whenever disabled, even while the destination's flag is still on.
bool TCvDestViewNativeImageAction::GetChecked() { return GetEnabled() && Dest()->GetShowFlicker(); }

void TCvDestViewNativeImageAction::DoExecute() { Dest()->SetShowFlicker(!Dest()->GetShowFlicker()); }

// ---------------------------------------------------------------------------

std::function<void(QWidget*, TCvSourceFiles*, TCvDest*)> TCvBatchConvertAction::RunDialog =
    [](QWidget* AOwner, TCvSourceFiles* AFiles, TCvDest* ADest) {
      // The default dialog is created for the folder list and destination, then shown modally.
      auto form = ShellCreateForm<TCvBatchConvertForm>(AFiles, ADest, AOwner);
      form->ShowModal();
    };

TCvBatchConvertAction::TCvBatchConvertAction(QObject* AOwner) : TCvDestAction(AOwner) {
  setText(QStringLiteral("&Batch convert..."));
}

void TCvBatchConvertAction::DoExecute() {
  // Raises when RunDialog has been set to an empty function.
  if (!RunDialog) throw Exception("Batch conversion is not available");
  RunDialog(GetOwnerWindow(), SourceFiles(), Dest());
}
