/*
 * Runs a batch conversion on a worker thread and shows its progress in a dialog. The form takes a
 * source folder, or uses the loaded folder list, plus a destination folder and an output format,
 * and then starts a TCvBatchThread. The thread copies the engine and options, then reads each
 * file, resizes it to the size the options give and runs the conversion job. It writes the
 * results, and TCvBatchWrittenFiles stops any write that would replace a source or an earlier
 * output. Counts, progress and log lines are shared under one mutex, and a half-second timer
 * copies them into the dialog until the thread sets its finished flag.
 */
#include "app/forms/CvBatchConvert.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <system_error>

#include "app/controls/CvControls.h"
#include "app/forms/CvDestActions.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvDestWorkers.h"
#include "app/controls/CvSelectFolder.h"
#include "app/controls/CvSource.h"
#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"
#include "core/CvInputStream.h"
#include "core/CvPalette.h"
#include "core/CvPaletteFiles.h"
#include "core/CvPictureCodec.h"
#include "core/CvPictureImport.h"
#include "core/CvRound.h"
#include "core/CvStream.h"
#include "shell/velShellLabel.h"

namespace fs = std::filesystem;

// Two outputs of one batch must never share a file, and no output may
// replace a picture of the batch itself: either would lose a picture.
class TCvBatchWrittenFiles {
public:
  // Sources are stored as keys, so an output that names the same file in a different spelling is
  // still caught.
  explicit TCvBatchWrittenFiles(const std::vector<fs::path>& ASources) {
    for (const fs::path& source : ASources) FSources.insert(Key(source));
  }
  // Throws before anything is written, and a name is recorded only after it passes both checks.
  // Claiming photo.bmp twice fails on the second call, because the insert reports it already
  // present.
  void Claim(const fs::path& AFileName) {
    const fs::path key = Key(AFileName);
    if (FSources.count(key)) throw Exception(Quoted(AFileName) + " is a picture of this batch");
    if (!FWritten.insert(key).second) throw Exception(Quoted(AFileName) + " was already written in this batch");
  }

private:
  static std::string Quoted(const fs::path& AFileName) {
    std::string result = "File \"";
    result += AFileName.string();
    result += '"';
    return result;
  }
  // weakly_canonical makes the path absolute and resolves the part that exists, so dir/../pic.bmp
  // and pic.bmp compare equal. If the filesystem call fails, lexical normalisation is used
  // instead, and it follows no links.
  static fs::path Key(const fs::path& AFileName) {
    std::error_code ec;
    fs::path result = fs::weakly_canonical(AFileName, ec);
    return ec ? AFileName.lexically_normal() : result;
  }
  std::set<fs::path> FSources;
  std::set<fs::path> FWritten;
};


namespace {

// ---------------------------------------------------------------------------
// Reading a picture

constexpr size_t SignatureSize = 8;

// The picture, its file palette and the palette of its colours, whatever
// the file's name says: the kind comes from the first bytes. A JPEG brings
// no palettes.
void LoadPicture(const std::vector<uint8_t>& AData, std::unique_ptr<TBitmap32>& APicture,
                 std::unique_ptr<TCvPalette256>& AFilePalette, std::unique_ptr<TCvPalette256>& AUsedPalette) {
  // A file shorter than the signature stays unknown and is refused as an unknown image type.
  TCvFileKind kind = TCvFileKind::fkUnknown;
  if (AData.size() >= SignatureSize) {
    TCvInputStream stream(std::span<const uint8_t>(AData).first(SignatureSize));
    kind = DetectFileKind(stream);
  }
  // All three parts are asked for, except for JPEG, which asks only for the bitmap and so leaves
  // both palettes empty.
  constexpr TCvImportParts all = ipBitmap | ipFilePalette | ipUsedPalette;
  switch (kind) {
    case TCvFileKind::fkBmp: BitmapToBitmap32(DecodeBmp(AData), APicture, AFilePalette, AUsedPalette, all); break;
    case TCvFileKind::fkJpeg:
      BitmapToBitmap32(DecodeJpeg(AData), APicture, AFilePalette, AUsedPalette, ipBitmap);
      break;
    case TCvFileKind::fkPng: PngToBitmap32(DecodePng(AData), APicture, AFilePalette, AUsedPalette, all); break;
    case TCvFileKind::fkGif: GifToBitmap32(DecodeGif(AData), APicture, AFilePalette, AUsedPalette, all); break;
    default: throw EUnknownImageType();
  }
  // A decoder that returns without a picture counts as an internal error.
  if (!APicture) RaiseInternalError();
}

// A palette the writer may read from the job pool: null when it has no
// colours, else with its caches filled.
const TCvPalette256* ForWriter(const std::unique_ptr<TCvPalette256>& APalette) {
  // An empty palette is passed as null, so the job treats it as absent. The caches are filled
  // here, on this thread, before the job pool reads them.
  if (!APalette || APalette->Count() == 0) return nullptr;
  APalette->FillCaches();
  return APalette.get();
}

// ---------------------------------------------------------------------------
// Writing pictures

// The file name of picture AIndex of a result: the result itself (-1) as
// base.ext, frame i as base.i.ext.
fs::path PictureName(const fs::path& AFolder, const std::string& ABase, int32_t AIndex, const char* AExtension) {
  // For base photo and extension .png, index 2 gives photo.2.png and index -1 gives photo.png.
  std::string name = ABase;
  if (AIndex >= 0) {
    // Appended piece by piece: GCC 12 warns falsely on "literal" + temporary.
    name += '.';
    name += std::to_string(AIndex);
  }
  name += AExtension;
  return AFolder / name;
}

enum class TPictureFormat : uint8_t { Bmp, Png, Gif };

void WritePicture(const TCvDIB& ADib, const fs::path& AFolder, const std::string& ABase, int32_t AIndex,
                  TPictureFormat AFormat, TCvBatchWrittenFiles& AWritten) {
  const TCvPicture picture = CvDibToPicture(ADib);
  // GIF holds at most 8 bits per pixel; a deeper picture goes out as BMP.
  if (AFormat == TPictureFormat::Gif && ADib.BitsPerPixel > 8) AFormat = TPictureFormat::Bmp;
  switch (AFormat) {
    case TPictureFormat::Bmp: {
      const fs::path name = PictureName(AFolder, ABase, AIndex, ".bmp");
      AWritten.Claim(name);
      // Each name is claimed before its file is written, so a clash fails the file with nothing
      // replaced.
      SaveFileReplacing(name, EncodeBmp(picture.View()));
      break;
    }
    case TPictureFormat::Png: {
      const fs::path name = PictureName(AFolder, ABase, AIndex, ".png");
      AWritten.Claim(name);
      TCvPngImage png;
      png.Picture = picture.View();
      PreparePngImage(png);
      SaveFileReplacing(name, png.Encode());
      break;
    }
    case TPictureFormat::Gif: {
      // The picture's palette is the one global colour table; no local table.
      const fs::path name = PictureName(AFolder, ABase, AIndex, ".gif");
      AWritten.Claim(name);
      SaveFileReplacing(name, EncodeGif(picture.View()));
      break;
    }
  }
}

// The result and then each frame.
void WritePictures(const TCvDIB& AResult, const TCvBitmapList* AFrames, const fs::path& AFolder,
                   const std::string& ABase, TPictureFormat AFormat, TCvBatchWrittenFiles& AWritten) {
  // Frames are numbered from 0 after the main picture. Each frame is claimed against the batch's
  // written names just as the result is.
  WritePicture(AResult, AFolder, ABase, -1, AFormat, AWritten);
  if (!AFrames) return;
  for (int32_t i = 0; i < AFrames->Count(); ++i) {
    const TCvDIB* frame = AFrames->GetBitmap(i)->Handle();
    if (!frame) RaiseInternalError();
    WritePicture(*frame, AFolder, ABase, i, AFormat, AWritten);
  }
}

// The size the options give a picture of AWidth x AHeight: the picture's own
// size corrected by the pixel aspect, fitted into the mode's maximum and
// raised to its minimum; a locked size stays as it is. Engines of a fixed
// size ignore what is set.
void SizeOptions(TCvDestEngineOptions& AOptions, int32_t AWidth, int32_t AHeight) {
  // A locked size keeps whatever width and height the options already hold.
  if (AOptions.LockSize()) return;
  // The pixel aspect packs x and y into one 64-bit pair, and each side is scaled by its share of
  // the larger one. With aspect 1:2 and a 320x200 picture, m = 2, w = round(320*1/2) = 160 and h =
  // round(200*2/2) = 200.
  const uint64_t aspect = AOptions.GetPixelAspect();
  const int32_t x = CvPairLow(aspect), y = CvPairHigh(aspect);
  const int32_t m = std::max(x, y);
  if (m <= 0) RaiseInternalError();
  int32_t w = CvRound(double(AWidth) * x / m);
  int32_t h = CvRound(double(AHeight) * y / m);
  const uint64_t maxSize = AOptions.GetMaxSize();
  // Fitting happens only when a side exceeds the maximum. FitInside returns the new width and
  // height as a pair.
  if (w > CvPairLow(maxSize) || h > CvPairHigh(maxSize)) {
    const uint64_t fitted = FitInside(w, h, CvPairLow(maxSize), CvPairHigh(maxSize));
    w = CvPairLow(fitted);
    h = CvPairHigh(fitted);
  }
  const uint64_t minSize = AOptions.GetMinSize();
  // The minimum raises each side on its own, so it can change the proportions that fitting
  // produced.
  AOptions.SetWidth(std::max(w, CvPairLow(minSize)));
  AOptions.SetHeight(std::max(h, CvPairHigh(minSize)));
}

// A folder as the user typed it, with one trailing delimiter.
fs::path FolderPath(const std::string& AFolder) {
  fs::path result(AFolder);
  // An empty folder stays empty, and ProcessFile later refuses it as the destination. The trailing
  // separator makes parent_path give back the folder as typed.
  if (!AFolder.empty() && AFolder.back() != fs::path::preferred_separator) result += fs::path::preferred_separator;
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCvBatchThread

TCvBatchThread::TCvBatchThread(const std::vector<fs::path>* AFiles, const std::string& ASourceFolder,
                               const std::string& ADestFolder, const TCvDest& ADest, TCvBatchFormat AFormat)
    : FEngineClass(ADest.EngineClass()), FFormat(AFormat) {
  // Both checks come before Start, so no thread is launched for a destination without an engine
  // class or options.
  if (!FEngineClass || !ADest.Options()) RaiseInternalError();
  Start(AFiles, ASourceFolder, ADestFolder, *ADest.Options());
}

TCvBatchThread::TCvBatchThread(const std::vector<fs::path>* AFiles, const std::string& ASourceFolder,
                               const std::string& ADestFolder, const TCvDestEngineClass* AEngineClass,
                               const TCvDestEngineOptions& AOptions, TCvBatchFormat AFormat)
    : FEngineClass(AEngineClass), FFormat(AFormat) {
  if (!FEngineClass) RaiseInternalError();
  Start(AFiles, ASourceFolder, ADestFolder, AOptions);
}

void TCvBatchThread::Start(const std::vector<fs::path>* AFiles, const std::string& ASourceFolder,
                           const std::string& ADestFolder, const TCvDestEngineOptions& AOptions) {
  // A null list leaves FFiles empty, and the thread then lists the source folder itself.
  if (AFiles) FFiles = *AFiles;
  FSourceFolder = FolderPath(ASourceFolder);
  FDestFolder = FolderPath(ADestFolder);
  // Everything the thread reads of the caller's objects is copied here.
  FEngine = FEngineClass->Create();
  // The options are created by this engine and then take the caller's values, so they are the
  // engine's own options type.
  FOptions = FEngine->CreateOptions();
  FOptions->Assign(&AOptions);
  FThread = std::thread([this] { Execute(); });
}

TCvBatchThread::~TCvBatchThread() {
  // Terminate comes before the join, so a running job sees FCancel and the loop starts no further
  // file.
  Terminate();
  WaitFor();
}

void TCvBatchThread::Terminate() {
  // FTerminated stops the file loop. FCancel is the flag handed to the resize and conversion jobs
  // so they can stop partway through a file.
  FTerminated.store(true, std::memory_order_release);
  FCancel.store(true, std::memory_order_relaxed);
}

void TCvBatchThread::WaitFor() {
  // The joinable check makes a second call do nothing.
  if (FThread.joinable()) FThread.join();
}

void TCvBatchThread::GetProgress(int32_t& ADone, int32_t& ATotal, int32_t& APosition, int32_t& AMaximum) const {
  std::lock_guard<std::mutex> lock(FLock);
  ADone = FDone;
  ATotal = FTotal;
  int32_t maximum = 0, position = 0;
  FProgress.GetProgress(maximum, position);
  // Each finished file counts 100, and the current file adds its own percentage. With 3 of 8 done
  // and the job at 40 of 160, position is 300 + 25 = 325 out of a maximum of 800.
  APosition = FDone * 100 + (maximum == 0 ? 0 : CvRound(double(position) * 100 / maximum));
  AMaximum = FTotal * 100;
}

void TCvBatchThread::AddLog(const std::string& AText) {
  // Empty text is dropped, because an empty line from TakeLogLine means the queue is empty.
  if (AText.empty()) return;
  std::lock_guard<std::mutex> lock(FLock);
  FLog.push_back(AText);
}

std::string TCvBatchThread::TakeLogLine() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FLog.empty()) return {};
  std::string line = std::move(FLog.front());
  FLog.pop_front();
  return line;
}

void TCvBatchThread::Execute() {
  try {
    if (FFiles.empty()) {
      // A mistyped folder would otherwise end the batch without a word.
      std::error_code error;
      // Checked only when there is no file list. The error code keeps the check quiet, so the
      // message below is the one the log shows.
      if (!fs::is_directory(FSourceFolder, error)) {
        const std::string folder = FSourceFolder.parent_path().string();
        throw Exception(folder.empty() ? "Directory not found" : folder + ": Directory not found");
      }
      ListFolderFiles(FSourceFolder, FFiles, false);
    }
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDone = 0;
      // Until these are set, total stays 0, and Poll shows nothing while a folder is still being
      // listed.
      FTotal = int32_t(FFiles.size());
    }
    // Every source is registered before the first write, so an output can never replace a later
    // file of the batch either.
    FWritten = std::make_unique<TCvBatchWrittenFiles>(FFiles);
    for (const fs::path& file : FFiles) {
      // Stopping is checked between files. A file in progress relies on its own checks.
      if (Terminated()) break;
      ProcessFile(file);
      // The per-file progress is reset before the file counts as done, so the finished file is not
      // counted again as current progress.
      FProgress.SetProgress(1, 0);
      std::lock_guard<std::mutex> lock(FLock);
      ++FDone;
    }
  } catch (const std::exception& E) {
    // Only a missing folder or the listing can fail here; it ends the batch
    // with a line saying why.
    AddLog(E.what());
  } catch (...) {
    AddLog("Internal error");
  }
  // Set last, after every log line, so Poll's final drain sees all of them.
  FFinished.store(true, std::memory_order_release);
}

void TCvBatchThread::ProcessFile(const fs::path& AFileName) {
  // The per-file progress is reset, so each file's share in GetProgress starts again.
  FProgress.SetProgress(1, 0);
  // Up to the output the log names the file in full, afterwards without folder.
  std::string logName = AFileName.string();
  try {
    std::unique_ptr<TBitmap32> picture;
    std::unique_ptr<TCvPalette256> filePalette, usedPalette;
    // Any failure from reading onwards lands in the catches below and skips only this file. The
    // log line names the file in full.
    LoadPicture(ReadPictureFile(AFileName), picture, filePalette, usedPalette);

    // FOptions is shared across the batch, so each file's size overwrites the previous file's.
    SizeOptions(*FOptions, picture->Width(), picture->Height());
    TCvDestResizeJob resize(picture.get(), FOptions->GetWidth(), FOptions->GetHeight(), FOptions->GetPixelAspect(),
                            FOptions->Position(), false);
    // FCancel lets the resize stop early. If stopping was asked for, the file ends without a log
    // line.
    resize.Execute(0xFFFFFFFFu, &FCancel);
    if (Terminated()) return;
    if (!resize.Result) RaiseInternalError();
    // Parts of the target that the placed picture doesn't cover get the fill colour.
    FillOutside(*resize.Result, resize.PlacedRect, FOptions->FillColor());
    // The source picture is freed before the conversion, so only the resized copy stays in memory.
    picture.reset();

    // The job gets its own copy of the options, so whatever it does to them stays with this file.
    std::unique_ptr<TCvDestEngineOptions> options = FEngine->CreateOptions();
    options->Assign(FOptions.get());
    TCvDestWorkJob work(resize.Result.get(), ForWriter(filePalette), ForWriter(usedPalette), FEngineClass,
                        options.get(), &FProgress, &FCancel);
    work.Execute();
    if (Terminated()) return;
    // An error raised inside the job is rethrown here to be logged against this file.
    if (work.Error()) std::rethrow_exception(work.Error());
    if (!work.BitmapHandle) RaiseInternalError();

    // No folder at all would put the files wherever the program happens to run.
    if (FDestFolder.empty()) throw Exception("No destination folder");
    // A folder that cannot be made fails at the first write, which says why.
    std::error_code ignored;
    fs::create_directories(FDestFolder, ignored);
    const std::string name = AFileName.filename().string();
    logName = name;
    // The base is the file name minus whatever FileExtension returns for it.
    const std::string base = name.substr(0, name.size() - FileExtension(name).size());
    TCvBatchWrittenFiles& written = *FWritten;
    switch (FFormat) {
      case TCvBatchFormat::bfBmp:
        WritePictures(*work.BitmapHandle, work.Screens.get(), FDestFolder, base, TPictureFormat::Bmp, written);
        break;
      case TCvBatchFormat::bfPng:
        WritePictures(*work.BitmapHandle, work.Screens.get(), FDestFolder, base, TPictureFormat::Png, written);
        break;
      case TCvBatchFormat::bfGif:
        WritePictures(*work.BitmapHandle, work.Screens.get(), FDestFolder, base, TPictureFormat::Gif, written);
        break;
      case TCvBatchFormat::bfNative:
        // Native output writes one file per stream, named by the base and the stream's own
        // extension; base sky and extension bin give sky.bin.
        if (work.Streams && work.Streams->Count() > 0) {
          for (int32_t k = 0; k < work.Streams->Count(); ++k) {
            TCvStream& stream = *work.Streams->GetStream(k);
            const fs::path target = FDestFolder / (base + "." + stream.Extension());
            written.Claim(target);
            SaveStreamTree(stream, target, false);
          }
        } else {
          // Modes that only make a preview.
          WritePictures(*work.BitmapHandle, work.Screens.get(), FDestFolder, base, TPictureFormat::Bmp, written);
        }
        break;
    }
    AddLog(name + ": &Ok");
  } catch (const EAbort& E) {
    // An abort while the batch is stopping is not logged. An abort for any other reason is logged
    // like any other error.
    if (Terminated()) return;
    AddLog(logName + ": " + E.what());
  } catch (const std::exception& E) {
    AddLog(logName + ": " + E.what());
  } catch (...) {
    AddLog(logName + ": Internal error");
  }
}

// ---------------------------------------------------------------------------
// TCvBatchConvertForm

namespace {

QString Trimmed(const QLineEdit* AEdit) { return AEdit->text().trimmed(); }

TLabel* NewLabel(QWidget* AParent, const QString& ACaption, QWidget* AFocus) {
  auto* label = new TLabel(AParent);
  label->SetCaption(ACaption);
  label->SetFocusControl(AFocus);
  return label;
}

}  // namespace

TCvBatchConvertForm::TCvBatchConvertForm(TCvSourceFiles* ASourceFiles, TCvDest* ADest, HWND AOwner)
    : TvelShellUIForm(AOwner, nullptr), FSourceFiles(ASourceFiles), FDest(ADest) {
  SetSizeable(false);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Batch convert"));
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);

  const QString path = QString::fromStdString(ReadPath());
  // The source row exists only when there is no folder list. Otherwise those members stay null,
  // and the layout and Convert test for that.
  if (!FSourceFiles || FSourceFiles->Files().empty()) {
    FSourceEdit = new TvelShellEdit(this);
    FSourceEdit->setText(path);
    FSourceLabel = NewLabel(this, QStringLiteral("&Source:"), FSourceEdit);
    FSourceButton = new QPushButton(QStringLiteral("Select..."), this);
    QObject::connect(FSourceButton, &QPushButton::clicked, this, [this] { SelectInto(FSourceEdit, true); });
  }
  FDestEdit = new TvelShellEdit(this);
  const QString batchPath = QString::fromStdString(ReadBatchPath());
  // The destination defaults to the last batch folder, or else to the picture folder.
  FDestEdit->setText(batchPath.isEmpty() ? path : batchPath);
  FDestLabel = NewLabel(this, QStringLiteral("&Dest:"), FDestEdit);
  FDestButton = new QPushButton(QStringLiteral("Select..."), this);
  QObject::connect(FDestButton, &QPushButton::clicked, this, [this] { SelectInto(FDestEdit, false); });

  auto* formats = new TvelShellComboBox(this);
  formats->addItems({QStringLiteral("BMP"), QStringLiteral("PNG"), QStringLiteral("GIF"), QStringLiteral("Native")});
  // The item order must match TCvBatchFormat, because Convert casts the chosen index straight to
  // it.
  formats->setCurrentIndex(int(TCvBatchFormat::bfNative));
  FFormatList = formats;
  FFormatLabel = NewLabel(this, QStringLiteral("&Format:"), FFormatList);

  FProgressLabel = new TLabel(this);
  FProgressLabel->SetAutoSize(false);
  FProgressLabel->SetAlignment(TAlignment::taCenter);
  FProgressBar = new QProgressBar(this);
  FProgressBar->setTextVisible(false);
  FProgressBar->setRange(0, 100);
  FProgressBar->setValue(0);
  FLogMemo = new QPlainTextEdit(this);
  FLogMemo->setReadOnly(true);
  FLogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FLogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FLogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  FConvertButton = new QPushButton(QStringLiteral("&Convert"), this);
  FConvertButton->setDefault(true);
  QObject::connect(FConvertButton, &QPushButton::clicked, this, [this] { ShellGuardedCall(this, [this] { Convert(); }); });
  FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  QObject::connect(FCancelButton, &QPushButton::clicked, this, [this] { SetModalResult(2); });

  FTimer = new QTimer(this);
  FTimer->setInterval(500);
  QObject::connect(FTimer, &QTimer::timeout, this, [this] { ShellGuardedCall(this, [this] { Poll(); }); });
  FConvertButton->setFocus();
}

TCvBatchConvertForm::~TCvBatchConvertForm() {
  // The timer stops first, so Poll cannot run against a thread being destroyed. Resetting FThread
  // runs the thread's destructor, which stops it and joins.
  FTimer->stop();
  // Stops the batch at its next check and waits; files written stay.
  FThread.reset();
}

TSize TCvBatchConvertForm::GetContentSize() {
  return MakeSize(GetUI()->CharsToWidth(80), GetUI()->LinesToHeight(30));
}

void TCvBatchConvertForm::UpdateSizes() {
  TvelShellUI* ui = GetUI();
  // Controls that were never created are null and skipped here and below.
  for (QWidget* control : std::initializer_list<QWidget*>{FSourceLabel, FSourceEdit, FSourceButton, FDestLabel,
                                                          FDestEdit, FDestButton, FFormatLabel, FFormatList,
                                                          FProgressLabel, FProgressBar, FLogMemo, FConvertButton,
                                                          FCancelButton})
    if (control) control->setFont(ui->Font());
  for (TLabel* label : {FSourceLabel, FDestLabel, FFormatLabel})
    if (label) label->AutoSizeToText();
  if (FSourceEdit) ui->SizeEdit(FSourceEdit);
  ui->SizeEdit(FDestEdit);
  // The two folder buttons are sized together when both exist; with only the destination row, its
  // button is sized alone.
  if (FSourceButton)
    ui->SizeButtonPair(FSourceButton, FDestButton);
  else
    ui->SizeButton(FDestButton);
  FFormatList->resize(ui->CharsToWidth(15), FFormatList->sizeHint().height());
  ui->SetLineHeight(FProgressLabel);
  FProgressBar->resize(FProgressBar->width(), FDestEdit->height());
  ui->SizeButtonPair(FConvertButton, FCancelButton);
}

void TCvBatchConvertForm::ArrangeControls() {
  TvelShellUI* ui = GetUI();
  const int32_t clientWidth = GetLayoutClientWidth(), clientHeight = GetLayoutClientHeight();
  const int32_t left = ui->MarginX(), right = clientWidth - ui->MarginX();
  // All labels share one column as wide as the widest, so every edit starts at the same x.
  int32_t labelWidth = std::max(FDestLabel->width(), FFormatLabel->width());
  if (FSourceLabel) labelWidth = std::max(labelWidth, FSourceLabel->width());
  const int32_t editLeft = left + labelWidth + ui->LabelGapX();
  const int32_t buttonLeft = right - FDestButton->width();
  // Clamped at zero, so a narrow window can't produce a negative width.
  const int32_t editWidth = std::max(0, buttonLeft - ui->RelatedGapX() - editLeft);

  int32_t top = ui->MarginY();
  // One folder row: label, edit and its button on one line.
  auto folderRow = [&](TLabel* ALabel, TvelShellEdit* AEdit, QPushButton* AButton) {
    // Each control is centred in the row's height. An edit 22 high beside a button 26 high sits 2
    // below the row's top.
    const int32_t height = std::max(AEdit->height(), AButton->height());
    AEdit->setGeometry(editLeft, top + (height - AEdit->height()) / 2, editWidth, AEdit->height());
    AButton->move(buttonLeft, top + (height - AButton->height()) / 2);
    // Only x is set here. CenterLabel then places the label against its edit.
    ALabel->move(left, 0);
    TvelShellUI::CenterLabel(ALabel, AEdit);
    top += height + ui->RelatedGapY();
  };
  if (FSourceEdit) folderRow(FSourceLabel, FSourceEdit, FSourceButton);
  folderRow(FDestLabel, FDestEdit, FDestButton);

  FFormatList->move(editLeft, top);
  FFormatLabel->move(left, 0);
  TvelShellUI::CenterLabel(FFormatLabel, FFormatList);
  top += FFormatList->height() + ui->UnrelatedGapY();

  const int32_t width = right - left;
  FProgressLabel->setGeometry(left, top, width, FProgressLabel->height());
  top += FProgressLabel->height() + ui->RelatedGapY();
  FProgressBar->setGeometry(left, top, width, FProgressBar->height());
  top += FProgressBar->height() + ui->RelatedGapY();

  // The buttons sit at the bottom, and the log takes the height that is left, never less than
  // zero.
  const int32_t buttonTop = clientHeight - ui->MarginY() - FCancelButton->height();
  FCancelButton->move(right - FCancelButton->width(), buttonTop);
  FConvertButton->move(FCancelButton->x() - ui->ButtonGapX() - FConvertButton->width(), buttonTop);
  FLogMemo->setGeometry(left, top, width, std::max(0, buttonTop - ui->UnrelatedGapY() - top));
}

void TCvBatchConvertForm::SelectInto(TvelShellEdit* AEdit, bool AExistingOnly) {
  ShellGuardedCall(this, [&] {
    const std::string folder = SelectFolder(this, AEdit->text().toStdString(), AExistingOnly);
    if (!folder.empty()) AEdit->setText(QString::fromStdString(folder));
  });
}

void TCvBatchConvertForm::Convert() {
  // Does nothing while a batch runs or without a destination. FThread is only cleared in the
  // destructor, so one form runs at most one batch.
  if (FThread || !FDest) return;
  // Every input is disabled, but Cancel stays enabled so the dialog can still be closed during the
  // batch.
  for (QWidget* control : std::initializer_list<QWidget*>{FSourceLabel, FSourceEdit, FSourceButton, FDestLabel,
                                                          FDestEdit, FDestButton, FFormatLabel, FFormatList,
                                                          FConvertButton})
    if (control) control->setEnabled(false);
  if (FSourceEdit) WritePath(Trimmed(FSourceEdit).toStdString());
  const std::string destFolder = Trimmed(FDestEdit).toStdString();
  WriteBatchPath(destFolder);
  // The index is clamped to the four formats, so even -1 from an empty selection maps to BMP.
  const auto format = static_cast<TCvBatchFormat>(std::clamp(FFormatList->currentIndex(), 0, 3));
  if (FSourceEdit)
    FThread = std::make_unique<TCvBatchThread>(nullptr, Trimmed(FSourceEdit).toStdString(), destFolder, *FDest,
                                               format);
  else
    FThread = std::make_unique<TCvBatchThread>(&FSourceFiles->Files(), "-", destFolder, *FDest, format);
  FTimer->start();
}

void TCvBatchConvertForm::MoveLogLines() {
  // Drains every queued line, stopping at the first empty string.
  for (std::string line = FThread->TakeLogLine(); !line.empty(); line = FThread->TakeLogLine())
    FLogMemo->appendPlainText(QString::fromStdString(line));
}

void TCvBatchConvertForm::Poll() {
  if (!FThread) return;
  // Once finished, the bar is shown full, Cancel becomes Close and the remaining log lines are
  // drained.
  if (FThread->Finished()) {
    FCancelButton->setText(QStringLiteral("Close"));
    FTimer->stop();
    FProgressLabel->SetCaption(QString());
    FProgressBar->setValue(FProgressBar->maximum());
    MoveLogLines();
    return;
  }
  int32_t done = 0, total = 0, position = 0, maximum = 0;
  FThread->GetProgress(done, total, position, maximum);
  // Before the thread has counted its files, total is 0 and nothing is shown.
  if (total <= 0) return;
  // done + 1 names the file being worked on; with three done it reads 4 of 8.
  FProgressLabel->SetCaption(QString::number(done + 1) + QStringLiteral(" of ") + QString::number(total));
  FProgressBar->setRange(0, maximum);
  // The value is capped at the maximum in case the job's position runs past its own maximum.
  FProgressBar->setValue(std::min(position, maximum));
  MoveLogLines();
}

void TCvBatchConvertForm::keyPressEvent(QKeyEvent* AEvent) {
  // The dialog keys: Escape closes as the Cancel button does, Enter converts.
  if (AEvent->modifiers() == Qt::NoModifier || AEvent->modifiers() == Qt::KeypadModifier) {
    if (AEvent->key() == Qt::Key_Escape) {
      FCancelButton->click();
      return;
    }
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
      // Enter clicks the focused push button, or Convert when focus is elsewhere. A disabled
      // button ignores it, as Convert does while a batch runs.
      auto* focused = dynamic_cast<QPushButton*>(focusWidget());
      if (!focused) focused = FConvertButton;
      if (focused->isEnabled()) focused->click();
      return;
    }
  }
  TvelShellUIForm::keyPressEvent(AEvent);
}
