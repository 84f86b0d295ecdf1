// The main window offscreen, with the program's writers and readers, a few
// stand-in writers, a temporary settings folder and scripted file dialogs:
// the lists and their settings, opening, pasting and dropping, the result
// commands and the files they write, the views' switches and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvControls.h"
#include "app/controls/CvDestEngineUI.h"
#include "app/controls/CvDestViews.h"
#include "app/controls/CvDialogService.h"
#include "app/controls/CvPaletteControls.h"
#include "app/controls/CvPaletteLibrary.h"
#include "app/controls/CvSourceFileList.h"
#include "app/controls/FakePacer.h"
#include "app/dests/CvDestEngines.h"
#include "app/forms/AboutFormUnit.h"
#include "app/forms/CvBatchConvert.h"
#include "app/forms/CvVersion.h"
#include "app/forms/LoadScrFormUnit.h"
#include "app/forms/MainFormUnit.h"
#include "app/forms/RegionFormUnit.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvStream.h"
#include "core/PictureFixtures.h"
#include "platforms/CvPlatforms.h"
#include "platforms/CvPlatformsUI.h"
#include "shell/velShellLabel.h"

namespace fs = std::filesystem;
using components::Bytes;

namespace {

// Three streams; the second has a palette and a raw sub-stream. The result
// is the input in 24 bits.
class TStreamsEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Stand-in streams"; }
  std::string GetModeName() const override { return "Streams"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32& ABitmap32, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override {
    AStreams = std::make_unique<TCvStreamList>();
    AStreams->AddFilled("aaa", 4, 1);
    TCvStream* second = AStreams->AddFilled("bbb", 5, 2);
    second->AddNewSubStream("pal", 3);
    second->AddNewSubStream("", 2);
    AStreams->AddFilled("ccc", 6, 3);
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

// A 4-bit result of four colours with two extra frames.
class TFramesEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Stand-in frames"; }
  std::string GetModeName() const override { return "Frames"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>*, const TBitmap32& ABitmap32, const TCvPalette256*,
                                     const TCvPalette256*, TCvDestEngineOptions*, TCvDestProgress*,
                                     std::unique_ptr<TCvStreamList>&) const override {
    TCvPalette256 palette;
    palette.AddRGB(0, 0, 0);
    palette.AddRGB(200, 0, 0);
    palette.AddRGB(0, 200, 0);
    palette.AddRGB(0, 0, 200);
    auto result = std::make_unique<TCvBitmap4>(ABitmap32.Width(), ABitmap32.Height(), &palette);
    for (int32_t y = 0; y < result->Height(); ++y)
      for (int32_t x = 0; x < result->Width(); ++x) result->SetPixel(x, y, (x + y) % 4);
    for (int frame = 1; frame <= 2; ++frame) {
      TCvBitmap* extra = result->AddFrame(&palette);
      for (int32_t y = 0; y < extra->Height(); ++y)
        for (int32_t x = 0; x < extra->Width(); ++x) extra->SetPixel(x, y, (x + frame) % 4);
    }
    return result;
  }
};

// Holds its conversion until released (or cancelled).
std::atomic<bool> GRelease{false};
class TLatchEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Stand-in latch"; }
  std::string GetModeName() const override { return "Latch"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256*, const TCvPalette256*, TCvDestEngineOptions*,
                                     TCvDestProgress* AProgress, std::unique_ptr<TCvStreamList>&) const override {
    if (AProgress) AProgress->SetProgress(10, 4);
    while (!GRelease && !(ACancel && *ACancel)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return TCvBitmap24::CreateFromBitmap32(ABitmap32);
  }
};

// Answers the file and folder dialogs from a queue; an empty answer cancels.
class TScript : public ICvDialogService {
public:
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  std::string SelectFolder(QWidget*, const std::string& AStart, bool) override {
    Starts.push_back(QString::fromStdString(AStart));
    return Next().toStdString();
  }
  bool OpenFileName(QWidget*, const QString&, const QString& AFilter, QString& AFileName) override {
    return Answer(AFilter, AFileName);
  }
  bool SaveFileName(QWidget*, const QString&, const QString& AFilter, QString& AFileName) override {
    return Answer(AFilter, AFileName);
  }
  std::deque<QString> Answers;
  QStringList Filters;
  QStringList Starts;

private:
  QString Next() {
    if (Answers.empty()) return QString();
    QString answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool Answer(const QString& AFilter, QString& AFileName) {
    Filters.append(AFilter);
    Starts.append(AFileName);
    const QString answer = Next();
    if (answer.isEmpty()) return false;
    AFileName = answer;
    return true;
  }
};

// Stands for the Import dialog: takes the first reader's picture, or runs a
// hook (and cancels) when one is set.
class TImportScript : public ICvImportDialog {
public:
  bool Execute(TCvLoadSource&, TCvSourceEngineList& AEngines, TCvImportResult& AResult) override {
    ++Shown;
    if (Hook) {
      Hook();
      return false;
    }
    const std::unique_ptr<TCvBitmap> bitmap = AEngines.GetEngine(0)->Load();
    AResult.Picture = std::make_unique<TBitmap32>(bitmap->ToBitmap32(1, 1));
    return true;
  }
  std::function<void()> Hook;
  int Shown = 0;
};

// A mouse click on a row of the folder list.
void ClickRow(TCvSourceFileList* AList, int ARow) {
  QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, AList->visualItemRect(AList->item(ARow)).center());
}

std::vector<uint8_t> ReadAll(const fs::path& AFileName) {
  std::ifstream file(AFileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool SamePixels(const TBitmap32& A, const TBitmap32& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int32_t y = 0; y < A.Height(); ++y)
    for (int32_t x = 0; x < A.Width(); ++x)
      if ((A.ScanLine(y)[x] & 0xFFFFFFu) != (B.ScanLine(y)[x] & 0xFFFFFFu)) return false;
  return true;
}

bool HasSoftwareChunk(const fs::path& AFileName) {
  const std::vector<uint8_t> bytes = ReadAll(AFileName);
  const std::string text(bytes.begin(), bytes.end());
  return text.find(std::string("tEXtSoftware\0Chromavert", 23)) != std::string::npos;
}

QMimeData* FileDrop(const QStringList& AFiles) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& file : AFiles) urls.append(QUrl::fromLocalFile(file));
  data->setUrls(urls);
  return data;
}

// Picture bytes on the clipboard as another program offers them: the
// platform decodes them into an image only when one is asked for.
class TOfferedPicture final : public QMimeData {
public:
  TOfferedPicture(const QString& AType, const Bytes& ABytes) : TOfferedPicture({{AType, ABytes}}) {}
  // One picture file a type, as a program offers one picture in several.
  explicit TOfferedPicture(const std::vector<std::pair<QString, Bytes>>& AFiles) {
    for (const auto& [type, bytes] : AFiles)
      FFiles.emplace_back(type, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  }
  QStringList formats() const override {
    QStringList types;
    for (const auto& file : FFiles) types << file.first;
    return types;
  }
  bool hasFormat(const QString& AType) const override {
    return AType == QStringLiteral("application/x-qt-image") || formats().contains(AType);
  }

  // How often the picture was fetched from the "other program", as bytes
  // or as a decoded image.
  int Fetches() const { return FFetches; }

protected:
  QVariant retrieveData(const QString& AType, QMetaType) const override {
    if (FFiles.empty()) return QVariant();
    if (AType == QStringLiteral("application/x-qt-image")) {
      ++FFetches;
      return QImage::fromData(FFiles.front().second);
    }
    for (const auto& file : FFiles)
      if (file.first == AType) {
        ++FFetches;
        return QVariant(file.second);
      }
    return QVariant();
  }

private:
  std::vector<std::pair<QString, QByteArray>> FFiles;
  mutable int FFetches = 0;
};

// A PNG of one colour (every sample byte AValue; colour type 0 gray or 2
// RGB), deflated a row at a time, so that tens of megapixels cost little
// memory and time.
Bytes SolidPng(int AWidth, int AHeight, uint8_t ABitDepth, uint8_t AColorType, uint8_t AValue) {
  const size_t channels = AColorType == 2 ? 3 : 1;
  Bytes row(1 + (size_t(AWidth) * channels * ABitDepth + 7) / 8, AValue);
  row[0] = 0;  // filter: none
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  Bytes idat, out(size_t(1) << 16);
  for (int y = 0; y <= AHeight; ++y) {
    const bool last = y == AHeight;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.insert(idat.end(), out.begin(), out.end() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  fixtures::Put32BE(header, uint32_t(AWidth));
  fixtures::Put32BE(header, uint32_t(AHeight));
  header.insert(header.end(), {ABitDepth, AColorType, 0, 0, 0});
  fixtures::PngChunk(png, "IHDR", header);
  fixtures::PngChunk(png, "IDAT", idat);
  fixtures::PngChunk(png, "IEND", {});
  return png;
}

// A 1-bit BMP stored top-down (a negative height in its header), all its
// rows present.
Bytes TopDownMonoBmp(int32_t AWidth, int32_t AHeight) {
  fixtures::Bmp bmp;
  bmp.Width = AWidth;
  bmp.Height = -AHeight;
  bmp.Bits = 1;
  bmp.Colors = {{0, 0, 0}, {255, 255, 255}};
  bmp.Pixels.assign(size_t((AWidth + 31) / 32 * 4) * size_t(AHeight), 0x55);
  return bmp.Build();
}

// A GIF whose frame is 17 x 11 pixels on a logical screen of AScreen x AScreen.
Bytes GifOnAScreen(int AScreen) {
  fixtures::GifFrame frame;
  frame.Width = 17;
  frame.Height = 11;
  frame.Pixels.assign(17 * 11, 1);
  return fixtures::MakeGif(AScreen, AScreen, {{255, 0, 0}, {0, 0, 255}}, 0, {frame});
}

class MainForm : public ::testing::Test {
protected:
  void SetUp() override {
    static const bool LReaders = [] {
      RegisterPlatformSourceEngines();
      return true;
    }();
    (void)LReaders;
    CvControlsInitialize();
    InitializeDestEngines();
    RegisterPlatformDestEngines();
    RegisterDestEngine<TStreamsEngine>();
    RegisterDestEngine<TFramesEngine>();
    RegisterDestEngine<TLatchEngine>();
    RegisterPlatformDestEngineUIs();
    ASSERT_TRUE(Folder.isValid());
    WriteLastPlatform("");
    WriteLastMode("");
    WritePath(Folder.path().toStdString());
    WritePalettePath(Folder.path().toStdString());
    SetDialogService(&Script);
    GRelease = true;
  }
  void TearDown() override {
    Form.reset();
    SetDialogService(nullptr);
    EngineList().Clear();
    CvControlsFinalize();
  }

  TMainForm& Open() {
    Form = ShellCreateForm<TMainForm>();
    Form->Source()->SetImportDialog(&Import);
    Form->show();
    return *Form;
  }
  void Choose(const QString& APlatform, const QString& AMode) {
    const int platform = Form->PlatformCombo()->findText(APlatform);
    ASSERT_GE(platform, 0) << APlatform.toStdString();
    Form->PlatformCombo()->setCurrentIndex(platform);
    Form->PlatformChange();
    if (AMode.isEmpty()) return;
    const int mode = Form->ScreenCombo()->findText(AMode);
    ASSERT_GE(mode, 0) << AMode.toStdString();
    Form->ScreenCombo()->setCurrentIndex(mode);
    Form->ModeChange();
  }
  // Waits until the destination holds a finished result.
  bool WaitResult() {
    TCvDest* dest = Form->Dest();
    return QTest::qWaitFor(
        [dest] { return dest->ResultBitmap() && !dest->Busy() && !dest->WorkThread() && !dest->ResizeThread(); },
        60000);
  }
  void LoadFile(const QString& AFileName) {
    Script.Answers.push_back(AFileName);
    Form->OpenAction()->Execute();
  }
  QString SolidFile(const QString& AName, int AWidth, int AHeight) {
    const QString name = Folder.filePath(AName);
    components::WriteFile(CvQtToPath(name), EncodeBmp(components::SolidPicture(AWidth, AHeight, 90, 160, 60).View()));
    return name;
  }
  void UpdateActions() { Form->ActionUpdater()->UpdateActions(); }
  // Another program's data, taken by one of the ways it comes: "paste"
  // (Ctrl+V), "result paste" (Ctrl+Shift+V) or "drop".
  void Offer(const std::string& AWay, QMimeData* AData) {
    if (AWay == "drop") {
      std::unique_ptr<QMimeData> dropped(AData);
      EXPECT_TRUE(Form->DropData(dropped.get(), Qt::CopyAction));
      return;
    }
    QApplication::clipboard()->setMimeData(AData);
    UpdateActions();
    TvelShellAction* paste =
        AWay == "paste" ? static_cast<TvelShellAction*>(Form->PasteAction()) : Form->DestPasteAction();
    ASSERT_TRUE(paste->isEnabled());
    paste->Execute();
  }
  // The words of the box that opening AData as the file AName shows.
  std::string OpenWords(const QString& AName, const Bytes& AData) {
    const QString name = Folder.filePath(AName);
    components::WriteFile(CvQtToPath(name), AData);
    components::TBoxCloser closer;
    LoadFile(name);
    EXPECT_EQ(closer.Count(), 1) << AName.toStdString();
    return closer.Count() ? closer.Texts()[0] : std::string();
  }

  QTemporaryDir Folder;
  TScript Script;
  TImportScript Import;
  std::unique_ptr<TMainForm> Form;
};

const QString CPhoto = QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.png");

TEST_F(MainForm, FirstStartAndRestartFollowTheSettings) {
  Open();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Chromavert"));
  EXPECT_EQ(Form->PlatformCombo()->currentText(), QStringLiteral("Common"));
  EXPECT_EQ(Form->ScreenCombo()->currentText(), QStringLiteral("B/W"));
  ASSERT_TRUE(Form->EnginePanel());
  EXPECT_TRUE(Form->EnginePanel()->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->Dest()->Engine()->GetModeName(), "B/W");
  // A menu per top item, in order.
  QStringList menus;
  for (QAction* item : Form->MainMenu()->actions()) menus.append(item->text());
  EXPECT_EQ(menus, (QStringList{"File", "Result", "View", "Help"}));

  Choose("ZX Spectrum", "256x192x4");
  Form.reset();
  Open();
  EXPECT_EQ(Form->PlatformCombo()->currentText(), QStringLiteral("ZX Spectrum"));
  EXPECT_EQ(Form->ScreenCombo()->currentText(), QStringLiteral("256x192x4"));
  EXPECT_EQ(Form->Dest()->Engine()->GetModeName(), "256x192x4");
  // The screen list stays enabled at start, also with a single mode.
  Choose("Stand-in streams", "");
  EXPECT_FALSE(Form->ScreenCombo()->isEnabled());
  Form.reset();
  Open();
  EXPECT_EQ(Form->PlatformCombo()->currentText(), QStringLiteral("Stand-in streams"));
  EXPECT_TRUE(Form->ScreenCombo()->isEnabled());

  WriteLastPlatform("No such platform");
  Form.reset();
  Open();
  EXPECT_EQ(Form->PlatformCombo()->currentIndex(), 0);
}

TEST_F(MainForm, ZxResultSavedAsScreenAndPngAndReopened) {
  Open();
  LoadFile(CPhoto);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("astronaut.png - Chromavert"));
  Choose("ZX Spectrum", "256x192x4");
  ASSERT_TRUE(WaitResult());
  UpdateActions();
  EXPECT_TRUE(Form->SaveAsScrAction(0)->isVisible());
  EXPECT_EQ(Form->SaveAsScrAction(0)->text(), QStringLiteral("Save as &SCR..."));
  EXPECT_FALSE(Form->SaveAsScrAction(1)->isVisible());

  // Ctrl+S: the proposed name is the source's, in the folder of "Path".
  const QString scr = Folder.filePath("shot.scr");
  Script.Answers.push_back(scr);
  QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(QDir::cleanPath(Script.Starts.last()), QDir::cleanPath(QStringLiteral(CV_SHARED_DATA_DIR "/astronaut.scr")));
  EXPECT_EQ(fs::file_size(CvQtToPath(scr)), 6912u);

  const QString png = Folder.filePath("shot.png");
  Script.Answers.push_back(png);
  Form->SaveAsPngAction()->Execute();
  EXPECT_TRUE(HasSoftwareChunk(CvQtToPath(png)));
  const TBitmap32 result = DibToBitmap32(*Form->Dest()->ResultBitmap());
  // netpbm reads the file back.
  QProcess pngtopnm;
  pngtopnm.start(QStringLiteral("pngtopnm"), {png});
  ASSERT_TRUE(pngtopnm.waitForFinished(30000));
  const QByteArray pnm = pngtopnm.readAllStandardOutput();
  const QByteArray header = QByteArray("P6\n256 192\n255\n");
  ASSERT_TRUE(pnm.startsWith(header));
  ASSERT_EQ(pnm.size(), header.size() + 256 * 192 * 3);
  TBitmap32 read(256, 192);
  for (int i = 0; i < 256 * 192; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(pnm.constData()) + header.size() + 3 * i;
    read.Bits()[i] = CvColor32(p[0], p[1], p[2]);
  }
  EXPECT_TRUE(SamePixels(read, result));

  // The native file goes to the program's Import dialog, which opens from
  // the event loop once the open has returned; a timer accepts it.
  Form->Source()->SetImportDialog(nullptr);
  InstallImportDialog();
  int dialogs = 0;
  QTimer accept;
  QObject::connect(&accept, &QTimer::timeout, [&] {
    if (auto* dialog = dynamic_cast<TLoadScrForm*>(QApplication::activeModalWidget())) {
      ++dialogs;
      dialog->SetModalResult(1);
    }
  });
  accept.start(20);
  LoadFile(scr);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Form->Source()->Name(), "astronaut.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Source()->Name() != "astronaut.png"; }, 10000));
  accept.stop();
  TCvSource::ImportDialogHook = nullptr;
  EXPECT_EQ(dialogs, 1);
  ASSERT_TRUE(Form->Source()->Picture());
  EXPECT_TRUE(SamePixels(*Form->Source()->Picture(), result));
  ASSERT_TRUE(WaitResult());
  ASSERT_TRUE(Form->SourceView()->Picture());
  EXPECT_TRUE(SamePixels(*Form->SourceView()->Picture(), result));
}

TEST_F(MainForm, PastedBitmapIsUnnamed) {
  Open();
  UpdateActions();
  QApplication::clipboard()->clear();
  UpdateActions();
  EXPECT_FALSE(Form->PasteAction()->isEnabled());
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  QApplication::clipboard()->setImage(image);
  UpdateActions();
  ASSERT_TRUE(Form->PasteAction()->isEnabled());
  Form->PasteAction()->Execute();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Unnamed - Chromavert"));
  ASSERT_TRUE(Form->Source()->Picture());
  EXPECT_EQ(Form->Source()->Picture()->Width(), 40);
}

// The copied result outlives the copy: read after the memory it was made in
// has been given out again, it is still the result shown.
TEST_F(MainForm, CopyHandsTheClipboardItsOwnPixels) {
  Open();
  LoadFile(SolidFile("pic.bmp", 64, 48));
  Choose("Stand-in frames", "");
  ASSERT_TRUE(WaitResult());
  const TBitmap32 shown = DibToBitmap32(*Form->Dest()->ResultBitmap());
  QApplication::clipboard()->clear();
  UpdateActions();
  ASSERT_TRUE(Form->CopyAction()->isEnabled());
  Form->CopyAction()->Execute();
  const auto reused = components::ReuseFreedMemory(size_t(shown.Width()) * size_t(shown.Height()) * 4);
  EXPECT_TRUE(SamePixels(components::ClipboardPicture(), shown));
}

// Picture files another program offers that Open refuses are refused by
// either paste and by a drop, in Open's words: damaged, cut short (Qt would
// show the missing rows black), or too large by a header Qt misreads (it
// decodes the GIF's frame into its whole screen, and gives the top-down BMP
// a negative height), refused before they are decoded. Bytes that are no
// picture at all are said in words naming where they came from. The window
// keeps its picture and result.
TEST_F(MainForm, OfferedPicturesAreRefusedAsOpenRefusesThem) {
  Open();
  const QString good = SolidFile("good.bmp", 32, 24);
  Bytes jpeg = fixtures::MakeJpeg(16, 8, 3, Bytes(16 * 8 * 3, 0x80));
  jpeg.resize(200);  // inside the tables, before any frame
  Bytes png = EncodePng(components::FourColorPicture().View());
  png.resize(20);  // inside the header
  Bytes bmp = EncodeBmp(components::SolidPicture(64, 48, 200, 30, 90).View());
  bmp.resize(54 + 64 * 48 * 3 * 9 / 10);
  const Bytes text = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
  const struct {
    QString Name;  // as a file for Open; empty: no picture kind at all
    QString Type;
    Bytes Data;
  } cases[] = {
      {"cut.jpg", "image/jpeg", jpeg},
      {"cut.png", "image/png", png},
      {"cut.bmp", "image/bmp", bmp},
      {"screen.gif", "image/gif", GifOnAScreen(16000)},
      {"topdown.bmp", "image/bmp", TopDownMonoBmp(8193, 8192)},
      {"", "image/png", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const std::string openWords = c.Name.isEmpty() ? std::string() : OpenWords(c.Name, c.Data);
    for (const std::string way : {"paste", "result paste", "drop"}) {
      SCOPED_TRACE(way);
      LoadFile(good);
      ASSERT_TRUE(WaitResult());
      const TBitmap32 source = *Form->Source()->Picture();
      const TBitmap32 result = DibToBitmap32(*Form->Dest()->ResultBitmap());
      components::TBoxCloser closer;
      Offer(way, new TOfferedPicture(c.Type, c.Data));
      ASSERT_EQ(closer.Count(), 1);
      if (!c.Name.isEmpty())
        EXPECT_EQ(closer.Texts()[0], openWords);
      else if (way == "drop")
        EXPECT_EQ(closer.Texts()[0], "Error: Invalid dropped picture: its data cannot be read");
      else
        EXPECT_EQ(closer.Texts()[0], "Error: Invalid picture on the clipboard: its data cannot be read");
      EXPECT_EQ(Form->windowTitle().toStdString(), "good.bmp - Chromavert");
      ASSERT_TRUE(Form->Source()->Picture());
      EXPECT_TRUE(SamePixels(*Form->Source()->Picture(), source));
      EXPECT_FALSE(Form->Dest()->Busy());
      ASSERT_TRUE(Form->Dest()->ResultBitmap());
      EXPECT_TRUE(SamePixels(DibToBitmap32(*Form->Dest()->ResultBitmap()), result));
    }
  }
}

// Valid picture files another program offers are shown as Open shows the
// same file, also where Qt's decoders would differ: a 16-bit sample keeps its
// high byte (Qt rounds it); a GIF's transparent colour shows its colour.
TEST_F(MainForm, OfferedPicturesAreShownAsOpenShowsThem) {
  Open();
  Choose("Stand-in streams", "");
  fixtures::Png deep;
  deep.Width = 3;
  deep.Height = 2;
  deep.BitDepth = 16;
  deep.ColorType = 2;
  deep.Sample = [](int AX, int AY, int AChannel, int) { return uint32_t(0x40FF + 0x2000 * AChannel + 0x1000 * AX + AY); };
  fixtures::GifFrame frame;
  frame.Width = 4;
  frame.Height = 2;
  frame.Pixels = {0, 1, 2, 3, 3, 2, 1, 0};
  const Bytes gif = fixtures::MakeGif(4, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, 0, {frame}, 0);
  const struct {
    QString Name;
    QString Type;
    Bytes Data;
  } cases[] = {
      {"deep.png", "image/png", deep.Build()},
      {"clear.gif", "image/gif", gif},
      {"four.bmp", "image/bmp", EncodeBmp(components::FourColorPicture().View())},
      {"grey.jpg", "image/jpeg", fixtures::MakeJpeg(16, 8, 3, Bytes(16 * 8 * 3, 0x80))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    const QString name = Folder.filePath(c.Name);
    components::WriteFile(CvQtToPath(name), c.Data);
    LoadFile(name);
    ASSERT_TRUE(Form->Source()->Picture());
    const TBitmap32 opened = *Form->Source()->Picture();
    for (const std::string way : {"paste", "drop"}) {
      SCOPED_TRACE(way);
      LoadFile(SolidFile("good.bmp", 32, 24));
      Offer(way, new TOfferedPicture(c.Type, c.Data));
      EXPECT_EQ(Form->windowTitle().toStdString(), "Unnamed - Chromavert");
      ASSERT_TRUE(Form->Source()->Picture());
      EXPECT_TRUE(SamePixels(*Form->Source()->Picture(), opened));
    }
  }
}

// A program offering one picture as several files: the PNG, the lossless
// one, is taken, whichever Qt lists first.
TEST_F(MainForm, TheOfferedPngIsTakenBeforeTheOtherFiles) {
  Open();
  Choose("Stand-in streams", "");
  const std::vector<std::pair<QString, Bytes>> files = {
      {"image/bmp", EncodeBmp(components::SolidPicture(3, 2, 0, 0, 255).View())},
      {"image/gif", EncodeGif(components::FourColorPicture().View())},
      {"image/jpeg", fixtures::MakeJpeg(16, 8, 3, Bytes(16 * 8 * 3, 0x80))},
      {"image/png", EncodePng(components::SolidPicture(5, 4, 255, 0, 0).View())},
  };
  for (const std::string way : {"paste", "drop"}) {
    SCOPED_TRACE(way);
    LoadFile(SolidFile("good.bmp", 32, 24));
    Offer(way, new TOfferedPicture(files));
    ASSERT_TRUE(Form->Source()->Picture());
    EXPECT_EQ(Form->Source()->Picture()->Width(), 5);
    EXPECT_EQ(Form->Source()->Picture()->GetPixel(4, 3), 0xFFFF0000u);
  }
}

// Pictures other programs offer as PNG bytes are taken up to the size Open
// takes (8192 x 8192), by either paste and by a drop; a larger one gets the
// words Open gives it, and the window keeps its picture.
// The stand-in mode converts at once: only the source is looked at.
TEST_F(MainForm, LargeOfferedPicturesAreTakenAsOpenTakesThem) {
  Open();
  Choose("Stand-in streams", "");
  const QString good = SolidFile("good.bmp", 32, 24);
  const QString tooLarge = Folder.filePath("large.png");
  components::WriteFile(CvQtToPath(tooLarge), SolidPng(8193, 8192, 1, 0, 0xFF));
  std::string openWords;
  {
    components::TBoxCloser closer;
    LoadFile(tooLarge);
    ASSERT_EQ(closer.Count(), 1);
    openWords = closer.Texts()[0];
  }
  EXPECT_NE(openWords.find("The picture is too large (8193 x 8192 pixels"), std::string::npos) << openWords;
  const Bytes large = ReadAll(CvQtToPath(tooLarge));
  // The largest Open takes, in the smallest file of that size.
  const Bytes largest = SolidPng(8192, 8192, 1, 0, 0xFF);

  for (const std::string way : {"paste", "result paste", "drop"}) {
    SCOPED_TRACE(way);
    LoadFile(good);
    ASSERT_TRUE(WaitResult());
    const TBitmap32 result = DibToBitmap32(*Form->Dest()->ResultBitmap());
    auto offer = [&](const Bytes& AData) { Offer(way, new TOfferedPicture(QStringLiteral("image/png"), AData)); };
    {
      components::TBoxCloser closer;
      offer(large);
      ASSERT_EQ(closer.Count(), 1);
      EXPECT_EQ(closer.Texts()[0], openWords);
    }
    EXPECT_EQ(Form->windowTitle().toStdString(), "good.bmp - Chromavert");
    ASSERT_TRUE(Form->Dest()->ResultBitmap());
    EXPECT_TRUE(SamePixels(DibToBitmap32(*Form->Dest()->ResultBitmap()), result));
    if (way == "result paste") continue;  // it takes only the result's size

    offer(largest);
    EXPECT_EQ(Form->windowTitle().toStdString(), "Unnamed - Chromavert");
    const TBitmap32* picture = Form->Source()->Picture();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->Width(), 8192);
    ASSERT_EQ(picture->Height(), 8192);
    EXPECT_EQ(picture->GetPixel(8191, 8191) & 0xFFFFFFu, 0xFFFFFFu);
  }
}

// Picture files of a type Open does not read (here PPM) are decoded by Qt,
// by the reader of the type they are offered as, under the program's size
// limit read from their header; bytes that reader cannot decode are said in
// the road's words.
TEST_F(MainForm, OfferedTypesOnlyQtReadsAreTakenUnderTheSameLimit) {
  Open();
  Choose("Stand-in streams", "");
  auto ppm = [](const std::string& AHeader, const Bytes& APixels) {
    Bytes bytes(AHeader.begin(), AHeader.end());
    bytes.insert(bytes.end(), APixels.begin(), APixels.end());
    return bytes;
  };
  const QString type = QStringLiteral("image/x-portable-pixmap");
  for (const std::string way : {"paste", "drop"}) {
    SCOPED_TRACE(way);
    LoadFile(SolidFile("good.bmp", 32, 24));
    Offer(way, new TOfferedPicture(type, ppm("P6\n3 1\n255\n", {255, 0, 0, 0, 255, 0, 1, 2, 3})));
    ASSERT_TRUE(Form->Source()->Picture());
    EXPECT_EQ(Form->windowTitle().toStdString(), "Unnamed - Chromavert");
    EXPECT_EQ(Form->Source()->Picture()->Width(), 3);
    EXPECT_EQ(Form->Source()->Picture()->GetPixel(2, 0) & 0xFFFFFFu, 0x010203u);

    const struct {
      Bytes Data;
      std::string Words;
    } refused[] = {
        {ppm("P6\n8193 8192\n255\n", Bytes(300, 0)),
         "Error: The picture is too large (8193 x 8192 pixels; at most 64 megapixels are accepted)"},
        {ppm("P6\n30 20\n255\n", Bytes(300, 0)),
         way == "drop" ? "Error: Invalid dropped picture: its data cannot be read"
                       : "Error: Invalid picture on the clipboard: its data cannot be read"},
    };
    for (const auto& r : refused) {
      components::TBoxCloser closer;
      Offer(way, new TOfferedPicture(type, r.Data));
      ASSERT_EQ(closer.Count(), 1);
      EXPECT_EQ(closer.Texts()[0], r.Words);
      EXPECT_EQ(Form->Source()->Picture()->Width(), 3);
    }
  }
}

// The start-up the program's window and these tests share lets Qt's readers
// decode a picture of the program's largest size in Qt's widest pixel form.
TEST(WindowStartUp, QtReadsPicturesAsLargeAsTheProgramTakesInItsWidestForm) {
  int widestBits = 0;
  for (int format = QImage::Format_Mono; format < QImage::NImageFormats; ++format)
    widestBits = std::max(widestBits, int(QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel()));
  EXPECT_GE(int64_t(QImageReader::allocationLimit()) << 20, CvMaxPicturePixels * widestBits / 8);
}

// Another program's picture is fetched from it once, by a paste or a drop,
// though its size is read before it is decoded: a large one crosses between
// the programs once.
TEST_F(MainForm, AnOfferedPictureIsFetchedOnce) {
  Open();
  Choose("Stand-in streams", "");
  const Bytes png = SolidPng(40, 30, 8, 2, 0x40);
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "paste");
    LoadFile(SolidFile("good.bmp", 32, 24));
    auto* offered = new TOfferedPicture(QStringLiteral("image/png"), png);
    if (drop) {
      std::unique_ptr<QMimeData> dropped(offered);
      EXPECT_TRUE(Form->DropData(offered, Qt::CopyAction));
      EXPECT_EQ(offered->Fetches(), 1);
    } else {
      QApplication::clipboard()->setMimeData(offered);
      UpdateActions();
      Form->PasteAction()->Execute();
      EXPECT_EQ(offered->Fetches(), 1);
    }
    ASSERT_TRUE(Form->Source()->Picture());
    EXPECT_EQ(Form->Source()->Picture()->Width(), 40);
    EXPECT_EQ(Form->windowTitle().toStdString(), "Unnamed - Chromavert");
  }
}

// A damaged picture opened, dropped or pasted over an edited result that was
// pasted back: the error is shown once and the window keeps its source,
// result and title.
TEST_F(MainForm, ADamagedPictureKeepsTheWindowAsItWas) {
  Open();
  LoadFile(SolidFile("good.bmp", 32, 24));
  ASSERT_TRUE(WaitResult());
  const TCvDIB& converted = *Form->Dest()->ResultBitmap();
  QImage edited(converted.Width, converted.Height, QImage::Format_RGB32);
  edited.fill(Qt::white);
  for (int x = 0; x < edited.width(); ++x) edited.setPixel(x, x % edited.height(), qRgb(0, 0, 0));
  QApplication::clipboard()->setImage(edited);
  UpdateActions();
  ASSERT_TRUE(Form->DestPasteAction()->isEnabled());
  Form->DestPasteAction()->Execute();
  ASSERT_TRUE(WaitResult());
  const TBitmap32 result = DibToBitmap32(*Form->Dest()->ResultBitmap());
  ASSERT_EQ(result.GetPixel(1, 1) & 0xFFFFFFu, 0u) << "the edited result";
  const TBitmap32 source = *Form->Source()->Picture();
  const TBitmap32 shown = *Form->SourceView()->Picture();

  Bytes png = EncodePng(components::FourColorPicture().View());
  png.resize(png.size() / 2);
  Bytes bmp = EncodeBmp(components::FourColorPicture().View());
  bmp[28] = 7;  // bits per pixel
  Bytes rgb(16 * 8 * 3, 0x80);
  Bytes jpeg = fixtures::MakeJpeg(16, 8, 3, rgb);
  jpeg.resize(200);  // inside the tables, before any frame
  Bytes gif = EncodeGif(components::FourColorPicture().View());
  gif.resize(gif.size() - 6);
  const struct {
    QString Name;
    Bytes Data;
    std::string Error;
  } cases[] = {
      {"cut.png", png, "Invalid PNG picture"},
      {"corrupt.bmp", bmp, "Invalid BMP picture"},
      {"cut.jpg", jpeg, "Invalid JPEG picture"},
      {"cut.gif", gif, "Invalid GIF picture"},
  };
  for (const auto& c : cases) {
    const QString file = Folder.filePath(c.Name);
    components::WriteFile(CvQtToPath(file), c.Data);
    for (const char* way : {"open", "drop", "paste"}) {
      SCOPED_TRACE(c.Name.toStdString() + " by " + way);
      components::TBoxCloser closer;
      std::unique_ptr<QMimeData> files(FileDrop({file}));
      if (way == std::string("open")) {
        LoadFile(file);
      } else if (way == std::string("drop")) {
        EXPECT_TRUE(Form->DropData(files.get(), Qt::CopyAction));
      } else {
        QApplication::clipboard()->setMimeData(files.release());
        Form->PasteAction()->Execute();
      }
      ASSERT_EQ(closer.Count(), 1);
      EXPECT_NE(closer.Texts()[0].find(c.Error), std::string::npos) << closer.Texts()[0];
      EXPECT_EQ(Form->windowTitle().toStdString(), "good.bmp - Chromavert");
      ASSERT_TRUE(Form->Source()->Picture());
      EXPECT_TRUE(SamePixels(*Form->Source()->Picture(), source));
      ASSERT_TRUE(Form->SourceView()->Picture());
      EXPECT_TRUE(SamePixels(*Form->SourceView()->Picture(), shown));
      EXPECT_FALSE(Form->Dest()->Busy()) << "nothing to convert again";
      ASSERT_TRUE(Form->Dest()->ResultBitmap());
      EXPECT_TRUE(SamePixels(DibToBitmap32(*Form->Dest()->ResultBitmap()), result));
    }
  }
}

TEST_F(MainForm, DroppedFoldersAndNativeFiles) {
  Open();
  QDir(Folder.path()).mkdir("pics");
  QDir(Folder.path()).mkdir("other");
  SolidFile("pics/b.bmp", 20, 10);
  SolidFile("pics/a.bmp", 30, 10);
  std::unique_ptr<QMimeData> folder(FileDrop({Folder.filePath("pics")}));
  ASSERT_TRUE(Form->DropData(folder.get(), Qt::CopyAction));
  EXPECT_TRUE(Form->FileList()->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->FileList()->count(), 2);
  ASSERT_TRUE(Form->Source()->Picture());
  EXPECT_EQ(Form->Source()->Name(), "a.bmp");
  EXPECT_GT(Form->SourceView()->x(), Form->FileList()->geometry().right());

  // Two folders: the first is opened as a file, which fails.
  {
    components::TBoxCloser closer;
    std::unique_ptr<QMimeData> two(FileDrop({Folder.filePath("pics"), Folder.filePath("other")}));
    EXPECT_TRUE(Form->DropData(two.get(), Qt::CopyAction));
    EXPECT_EQ(closer.Count(), 1);
  }
  EXPECT_FALSE(Form->FileList()->isVisibleTo(Form.get()));

  // A move-only drag is refused.
  EXPECT_FALSE(Form->DropData(folder.get(), Qt::MoveAction));

  // A native file: the drop returns first, then the dialog opens; a second
  // drop while it is open is refused.
  const QString scr = Folder.filePath("screen.scr");
  components::WriteFile(CvQtToPath(scr), std::vector<uint8_t>(6912, 0x38));
  bool secondDrop = true;
  bool pendingInDialog = false;
  Import.Hook = [&] {
    pendingInDialog = Form->ImportPending();
    std::unique_ptr<QMimeData> again(FileDrop({scr}));
    secondDrop = Form->DropData(again.get(), Qt::CopyAction);
  };
  std::unique_ptr<QMimeData> native(FileDrop({scr}));
  EXPECT_TRUE(Form->DropData(native.get(), Qt::CopyAction));
  EXPECT_EQ(Import.Shown, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Import.Shown == 1; }, 5000));
  EXPECT_TRUE(pendingInDialog);
  EXPECT_FALSE(secondDrop);
  EXPECT_FALSE(Form->ImportPending());
  EXPECT_EQ(Import.Shown, 1);
}

// With a folder list open, the batch converts that list: its dialog has no
// source row; without one it asks for a source folder.
TEST_F(MainForm, BatchConvertTakesTheOpenFolderList) {
  Open();
  QDir(Folder.path()).mkdir("pics");
  SolidFile("pics/a.bmp", 30, 10);
  UpdateActions();
  ASSERT_TRUE(Form->BatchConvertAction()->isEnabled());
  int shown = 0;
  bool withSourceRow = true;
  auto closeBatch = [&] {
    auto* batch = dynamic_cast<TCvBatchConvertForm*>(QApplication::activeModalWidget());
    if (!batch) return;
    ++shown;
    withSourceRow = batch->SourceEdit() != nullptr;
    batch->CancelButton()->click();
  };
  QTimer::singleShot(200, closeBatch);
  Form->BatchConvertAction()->Execute();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(withSourceRow);

  std::unique_ptr<QMimeData> folder(FileDrop({Folder.filePath("pics")}));
  ASSERT_TRUE(Form->DropData(folder.get(), Qt::CopyAction));
  ASSERT_EQ(Form->FileList()->count(), 1);
  QTimer::singleShot(200, closeBatch);
  Form->BatchConvertAction()->Execute();
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(withSourceRow);
}

TEST_F(MainForm, DraggingInTheRegionDialogNarrowsTheSource) {
  Open();
  LoadFile(SolidFile("solid.bmp", 200, 150));
  UpdateActions();
  ASSERT_TRUE(Form->RegionAction()->isEnabled());
  bool dragged = false;
  QTimer::singleShot(200, [&] {
    auto* region = dynamic_cast<TRegionForm*>(QApplication::activeModalWidget());
    if (!region) return;
    TCvSourceImage* view = region->View();
    auto send = [view](QEvent::Type AType, QPoint AContent, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
      const QPoint at = view->ContentToClient(AContent.x(), AContent.y());
      QMouseEvent event(AType, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), AButton, AButtons,
                        Qt::NoModifier);
      QApplication::sendEvent(view->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {150, 110}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 110}, Qt::LeftButton, Qt::NoButton);
    dragged = true;
    region->SetModalResult(1);
  });
  Form->RegionAction()->Execute();
  ASSERT_TRUE(dragged);
  const TRect region = Form->Source()->Region();
  EXPECT_EQ(region.Left, 0);
  EXPECT_EQ(region.Top, 0);
  EXPECT_LT(region.Right, 200);
  EXPECT_LT(region.Bottom, 150);
  ASSERT_TRUE(Form->Source()->RegionBitmap());
  EXPECT_LT(Form->Source()->RegionBitmap()->Width(), 200);

  Form->CloseAction()->Execute();
  UpdateActions();
  EXPECT_FALSE(Form->RegionAction()->isEnabled());
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Chromavert"));
}

TEST_F(MainForm, OpenEmptiesTheFolderListAndCloseFollowsTheList) {
  Open();
  QDir(Folder.path()).mkdir("pics");
  SolidFile("pics/a.bmp", 30, 10);
  SolidFile("pics/b.bmp", 20, 10);
  auto openFolder = [&] {
    Script.Answers.push_back(Folder.filePath("pics"));
    Form->OpenFolderAction()->Execute();
    ASSERT_EQ(Form->Files()->Files().size(), 2u);
  };
  openFolder();
  // Without a picture, the list alone keeps "&Close" enabled.
  Form->Source()->Clear();
  UpdateActions();
  EXPECT_TRUE(Form->CloseAction()->isEnabled());
  Form->CloseAction()->Execute();
  EXPECT_TRUE(Form->Files()->Files().empty());
  EXPECT_EQ(Form->FileList()->count(), 0);
  UpdateActions();
  EXPECT_FALSE(Form->CloseAction()->isEnabled());

  openFolder();
  LoadFile(SolidFile("single.bmp", 8, 8));
  EXPECT_TRUE(Form->Files()->Files().empty());
  EXPECT_EQ(Form->FileList()->count(), 0);
  EXPECT_EQ(Form->Source()->Name(), "single.bmp");
}

// An entry of the folder list whose file went through the Import dialog (a
// screen named like a picture) holds the highlight: a later choice that
// cannot be loaded comes back to it.
TEST_F(MainForm, AFailedChoiceInTheFolderListHighlightsTheImportedEntry) {
  Open();
  QDir(Folder.path()).mkdir("pics");
  SolidFile("pics/a.bmp", 30, 10);
  components::WriteFile(CvQtToPath(Folder.filePath("pics/b.png")), components::BrokenPng());
  components::WriteFile(CvQtToPath(Folder.filePath("pics/c.bmp")), std::vector<uint8_t>(6912, 0x38));
  Script.Answers.push_back(Folder.filePath("pics"));
  Form->OpenFolderAction()->Execute();
  TCvSourceFileList* list = Form->FileList();
  ASSERT_EQ(list->count(), 3);
  auto choose = [list](int ARow) { ClickRow(list, ARow); };
  choose(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Import.Shown == 1; }, 5000));
  EXPECT_EQ(Form->Source()->Name(), "c.bmp");
  components::TBoxCloser closer;
  choose(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closer.Count() == 1; }, 5000));
  QTest::qWait(20);
  EXPECT_EQ(Form->Source()->Name(), "c.bmp");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
}

// A native file of the folder list whose Import dialog closes without a
// picture (Cancel, Escape, or its palette alone) gives the highlight back to
// the entry shown: a click on the file opens the dialog again, and the
// keyboard goes on past it.
TEST_F(MainForm, AnImportClosedWithoutAPictureHighlightsTheEntryShown) {
  Open();
  Form->Source()->SetImportDialog(nullptr);
  InstallImportDialog();
  struct TUninstall {
    ~TUninstall() { TCvSource::ImportDialogHook = nullptr; }
  } uninstall;
  QDir(Folder.path()).mkdir("pics");
  SolidFile("pics/a.bmp", 30, 10);
  components::WriteFile(CvQtToPath(Folder.filePath("pics/e.bmp")), std::vector<uint8_t>(6912, 0x38));
  SolidFile("pics/g.bmp", 20, 10);
  Script.Answers.push_back(Folder.filePath("pics"));
  Form->OpenFolderAction()->Execute();
  TCvSourceFileList* list = Form->FileList();
  ASSERT_EQ(list->count(), 3);
  auto click = [list](int ARow) { ClickRow(list, ARow); };

  const std::pair<const char*, std::function<void(TLoadScrForm&)>> closes[] = {
      {"Cancel", [](TLoadScrForm& ADialog) { ADialog.CancelButton()->click(); }},
      {"Escape", [](TLoadScrForm& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Escape); }},
      {"Import palette",
       [](TLoadScrForm& ADialog) {
         ASSERT_TRUE(ADialog.ImportPaletteButton()->isEnabled());
         ADialog.ImportPaletteButton()->click();
       }},
  };
  for (const auto& [closeName, close] : closes)
    for (const bool byKey : {false, true}) {
      SCOPED_TRACE(std::string(closeName) + (byKey ? ", chosen by key" : ", chosen by mouse"));
      click(0);
      ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Source()->Name() == "a.bmp"; }, 5000));
      int dialogs = 0;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = dynamic_cast<TLoadScrForm*>(QApplication::activeModalWidget())) {
          if (!dialog->isVisible()) return;
          ++dialogs;
          close(*dialog);
        }
      });
      closer.start(20);
      auto closed = [&](int ACount) {
        return QTest::qWaitFor([&] { return dialogs == ACount && !Form->ImportPending(); }, 5000);
      };
      if (byKey)
        QTest::keyClick(list, Qt::Key_Down);
      else
        click(1);
      ASSERT_TRUE(closed(1));
      QTest::qWait(20);
      EXPECT_EQ(Form->windowTitle(), QStringLiteral("a.bmp - Chromavert"));
      EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
      EXPECT_EQ(list->currentRow(), 1);

      click(1);
      ASSERT_TRUE(closed(2)) << "a click on the cancelled entry opens the dialog again";
      QTest::qWait(20);
      EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(0)});
      closer.stop();

      QTest::keyClick(list, Qt::Key_Down);
      EXPECT_EQ(Form->Source()->Name(), "g.bmp");
      EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
    }
}

TEST(SavePaletteAction, NeedsALinkedStripThatShowsColours) {
  TCvSavePaletteAction action(nullptr);
  EXPECT_FALSE(action.GetEnabled());
  auto strip = std::make_unique<TCvDestPalette>();
  action.SetPaletteStrip(strip.get());
  EXPECT_FALSE(action.GetEnabled());
  TCvPalette256 palette;
  palette.AddRGB(1, 2, 3);
  strip->SetPalette(&palette);
  EXPECT_TRUE(action.GetEnabled());
  strip->SetPalette(nullptr);
  EXPECT_FALSE(action.GetEnabled());
  strip->SetPalette(&palette);
  strip.reset();
  EXPECT_EQ(action.PaletteStrip(), nullptr);
  EXPECT_FALSE(action.GetEnabled());
}

TEST_F(MainForm, PaletteFilesJoinTheLibraryAndAreSaved) {
  Open();
  UpdateActions();
  EXPECT_FALSE(Form->SavePaletteAction()->isEnabled());  // "B/W" shows no palette

  TCvPalette256 palette;
  palette.AddRGB(10, 20, 30);
  palette.AddRGB(200, 100, 50);
  const QString file = Folder.filePath("mine.pal");
  palette.SaveToFile(CvQtToPath(file));
  const int32_t before = PaletteLibrary()->Count();
  Script.Answers.push_back(file);
  Form->OpenPaletteAction()->Execute();
  EXPECT_EQ(PaletteLibrary()->Count(), before + 1);
  Script.Answers.push_back(file);
  Form->OpenPaletteAction()->Execute();
  EXPECT_EQ(PaletteLibrary()->Count(), before + 1);

  LoadFile(SolidFile("solid.bmp", 64, 48));
  Choose("Common", "Palette");
  ASSERT_TRUE(WaitResult());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        UpdateActions();
        return Form->SavePaletteAction()->isEnabled();
      },
      5000));
  const QString saved = Folder.filePath("saved");
  Script.Answers.push_back(saved);
  Form->SavePaletteAction()->Execute();
  TCvPalette256 read;
  read.LoadFromFile(CvQtToPath(saved + ".pal"));
  const TCvPalette256& shown = Form->SavePaletteAction()->PaletteStrip()->Palette();
  ASSERT_EQ(read.GetCount(), shown.GetCount());
  for (int32_t i = 0; i < read.GetCount(); ++i) EXPECT_EQ(read.RGBQuads(i), shown.RGBQuads(i));
  EXPECT_EQ(ReadPalettePath(), Folder.path().toStdString());
}

TEST_F(MainForm, EveryStreamHasOneEntryAndIsSaved) {
  Open();
  LoadFile(SolidFile("pic.bmp", 32, 16));
  Choose("Stand-in streams", "");
  ASSERT_TRUE(WaitResult());
  UpdateActions();
  const QStringList expected = {"Save as &AAA...", "Save as &BBB/PAL/RAW...", "Save as &CCC...", "", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Form->SaveAsScrAction(i)->isVisible(), i < 3) << i;
    EXPECT_EQ(Form->SaveAsScrAction(i)->text(), expected[i]) << i;
  }
  // A 24-bit result cannot become a GIF.
  EXPECT_FALSE(Form->SaveAsGifAction()->isEnabled());
  EXPECT_TRUE(Form->SaveAsBmpAction()->isEnabled());
  EXPECT_FALSE(Form->SaveAsSampleAction()->isVisible());

  Script.Answers.push_back(Folder.filePath("out.bbb"));
  Form->SaveAsScrAction(1)->Execute();
  EXPECT_EQ(fs::file_size(CvQtToPath(Folder.filePath("out.bbb"))), 5u);
  EXPECT_EQ(fs::file_size(CvQtToPath(Folder.filePath("out.pal"))), 3u);
  EXPECT_EQ(fs::file_size(CvQtToPath(Folder.filePath("out."))), 2u);
  EXPECT_TRUE(Script.Filters.last().contains("Stand-in streams image")) << Script.Filters.last().toStdString();
  // Ctrl+S saves the first stream.
  Script.Answers.push_back(Folder.filePath("first.aaa"));
  QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ReadAll(CvQtToPath(Folder.filePath("first.aaa"))), (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(MainForm, FramesBesideThePictureAndDepthKept) {
  Open();
  LoadFile(SolidFile("pic.bmp", 32, 16));
  Choose("Stand-in frames", "");
  ASSERT_TRUE(WaitResult());
  UpdateActions();
  EXPECT_TRUE(Form->SaveAsGifAction()->isEnabled());

  const fs::path png = CvQtToPath(Folder.filePath("out.png"));
  Script.Answers.push_back(Folder.filePath("out.png"));
  Form->SaveAsPngAction()->Execute();
  for (const char* name : {"out.png", "out.0.png", "out.1.png"})
    EXPECT_TRUE(HasSoftwareChunk(CvQtToPath(Folder.filePath(name)))) << name;
  EXPECT_FALSE(fs::exists(CvQtToPath(Folder.filePath("out.2.png"))));
  // The second frame's pixels.
  const TCvPicture frame = LoadPictureFromFile(CvQtToPath(Folder.filePath("out.1.png")));
  ASSERT_TRUE(frame.Indexed());
  EXPECT_EQ(frame.Palette().at(frame.GetPixel(0, 0)), (TCvPictureRGB{0, 200, 0}));

  // BMP keeps the 4-bit depth and the palette of the conversion (netpbm).
  const QString bmp = Folder.filePath("out.bmp");
  Script.Answers.push_back(bmp);
  Form->SaveAsBmpAction()->Execute();
  QProcess bmptopnm;
  bmptopnm.start(QStringLiteral("bmptopnm"), {QStringLiteral("-verbose"), bmp});
  ASSERT_TRUE(bmptopnm.waitForFinished(30000));
  const QString info = QString::fromLatin1(bmptopnm.readAllStandardError());
  EXPECT_TRUE(info.contains(QStringLiteral("Bits per pixel in raster: 4"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Colors in color map: 4"))) << info.toStdString();
  const TCvPicture read = DecodeBmp(ReadAll(CvQtToPath(bmp)));
  ASSERT_GE(read.Palette().size(), 4u);
  EXPECT_EQ(read.Palette()[1], (TCvPictureRGB{200, 0, 0}));
  EXPECT_TRUE(fs::exists(CvQtToPath(Folder.filePath("out.0.bmp"))));
}

TEST_F(MainForm, ViewSwitches) {
  Open();
  LoadFile(SolidFile("pic.bmp", 32, 16));
  Choose("Stand-in frames", "");
  ASSERT_TRUE(WaitResult());
  UpdateActions();
  Form->ZoomAction(3)->Execute();
  UpdateActions();
  for (int zoom = 1; zoom <= 5; ++zoom) EXPECT_EQ(Form->ZoomAction(zoom)->isChecked(), zoom == 3) << zoom;
  EXPECT_EQ(Form->Dest()->UserZoom(), 3);

  // No display pacer offscreen: no flicker preview.
  EXPECT_FALSE(Form->NativeImageAction()->isEnabled());

  const int shownHeight = Form->ResultView()->height();
  QTest::keyClick(Form.get(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(Form->SourceHidden());
  EXPECT_FALSE(Form->SourceView()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->HideSourceItem()->isChecked());
  EXPECT_GT(Form->ResultView()->height(), 2 * shownHeight);
  QTest::mouseDClick(Form->ResultView()->viewport(), Qt::LeftButton);
  EXPECT_FALSE(Form->SourceHidden());
  EXPECT_TRUE(Form->SourceView()->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->ResultView()->height(), shownHeight);
}

TEST_F(MainForm, FlickerPreviewWithAPacer) {
  TFakePacers pacers;
  Open();
  LoadFile(SolidFile("pic.bmp", 32, 16));
  Choose("Stand-in frames", "");
  ASSERT_TRUE(WaitResult());
  UpdateActions();
  ASSERT_TRUE(Form->NativeImageAction()->isEnabled());
  EXPECT_FALSE(Form->NativeImageAction()->isChecked());
  QTest::keyClick(Form.get(), Qt::Key_F, Qt::ControlModifier);
  UpdateActions();
  EXPECT_TRUE(Form->Dest()->GetShowFlicker());
  EXPECT_TRUE(Form->NativeImageAction()->isChecked());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Form->ResultView()->FlickBox() != nullptr; }, 5000));
  // The window goes before the pacers it may hold.
  Form.reset();
}

TEST_F(MainForm, AFocusedEditKeepsCopyAndPaste) {
  Open();
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setText(QStringLiteral("typed"));
  QApplication::clipboard()->setMimeData(data);
  auto* edit = new QLineEdit(Form.get());
  edit->show();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  UpdateActions();
  ASSERT_TRUE(Form->PasteAction()->isEnabled());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_FALSE(Form->Source()->Picture());
  EXPECT_EQ(edit->text(), QStringLiteral("typed"));
  // Away from the edit the shortcut pastes the picture.
  delete edit;
  QTest::keyClick(Form.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(Form->Source()->Picture());
}

TEST_F(MainForm, BusyBoxWhileConverting) {
  GRelease = false;
  Open();
  LoadFile(SolidFile("pic.bmp", 64, 48));
  Choose("Stand-in latch", "");
  TCvDestImage* view = Form->ResultView();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Busy() && view->ProgressMax() == 10; }, 10000));
  EXPECT_EQ(view->BoxText(), QStringLiteral("Please, wait..."));
  const QImage shot = view->grab().toImage();
  const QRect box = view->BoxRect(view->size());
  ASSERT_FALSE(box.isEmpty());
  // The box stands out from the view's background.
  EXPECT_NE(shot.pixel(box.center().x(), box.top() + 2), shot.pixel(2, 2));
  GRelease = true;
  ASSERT_TRUE(WaitResult());
  EXPECT_FALSE(view->Busy());
}

TEST(SavingRules, FrameNames) {
  const struct {
    const char* Name;
    int Index;
    const char* Expected;
  } cases[] = {{"/d/pic.png", 0, "/d/pic.0.png"}, {"/d/pic.png", 1, "/d/pic.1.png"},
               {"/d/a.b.gif", 0, "/d/a.b.0.gif"}, {"/d/noext", 2, "/d/noext.2"}};
  for (const auto& c : cases) EXPECT_EQ(CvFrameFileName(c.Name, c.Index), fs::path(c.Expected)) << c.Name;
}

TEST(SavingRules, SampleSideBySide) {
  TBitmap32 resized(320, 200), result(256, 192);
  std::fill(resized.Bits(), resized.Bits() + 320 * 200, CvColor32(255, 0, 0));
  std::fill(result.Bits(), result.Bits() + 256 * 192, CvColor32(0, 0, 255));
  const TCvPicture sample = CvMakeSample(resized, result);
  EXPECT_EQ(sample.Width(), 592);
  EXPECT_EQ(sample.Height(), 200);
  EXPECT_EQ(sample.GetPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(sample.GetPixel(327, 100), 0xFFFFFFu);  // the gap
  EXPECT_EQ(sample.GetPixel(336, 3), 0xFFFFFFu);    // above the centred result
  EXPECT_EQ(sample.GetPixel(336, 4), 0x0000FFu);
  EXPECT_EQ(sample.GetPixel(591, 195), 0x0000FFu);
  EXPECT_EQ(sample.GetPixel(591, 196), 0xFFFFFFu);
}

TEST(AboutBox, NameAndVersion) {
  const int reads = VersionTableReads();
  EXPECT_EQ(GetProductVersion(), QStringLiteral(CV_PRODUCT_VERSION));
  EXPECT_EQ(GetProductVersion(), QStringLiteral(CV_PRODUCT_VERSION));
  EXPECT_EQ(GetVersionValue(QStringLiteral("NoSuchName")), QString());
  EXPECT_EQ(GetVersionValue(QStringLiteral("NoSuchName")), QString());
  EXPECT_LE(VersionTableReads() - reads, 2);
  EXPECT_EQ(GetVersionValue(QStringLiteral("FileVersion")), QStringLiteral(CV_PRODUCT_VERSION ".0.0"));
  auto form = ShellCreateForm<TAboutForm>(nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(form->MainInstruction(), QStringLiteral("Chromavert " CV_PRODUCT_VERSION));
  ASSERT_EQ(form->ButtonCount(), 1);
  QTimer::singleShot(50, [&] { form->GetButton(0)->click(); });
  EXPECT_EQ(form->ShowModal(), 1);
}

}  // namespace
