// The batch conversion: its thread in a temporary folder with stand-in and
// real writers, and its dialog run by timers.
#include "app/forms/CvBatchConvert.h"

#include <QApplication>
#include <QImage>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/controls/ComponentTestSupport.h"
#include "app/controls/CvControls.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvDialogService.h"
#include "app/dests/CvCommonEngines.h"
#include "core/CvExceptions.h"
#include "core/CvPalette.h"
#include "core/CvPictureCodec.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"
#include "shell/velShellLabel.h"

namespace fs = std::filesystem;
using components::Bytes;
using components::FourColorPicture;
using components::SolidPicture;
using components::WriteFile;

namespace {

// ---------------------------------------------------------------------------
// A stand-in writer whose output the test chooses. It records what it was
// given, and can be held before converting until the test lets it go.

struct TStandInSetup {
  int32_t Frames = 0;              // frames attached to the result
  int32_t DeepFromWidth = 1 << 30;  // a picture at least this wide gives a 24-bit result
  bool Streams = false;            // a stream "tst" with a sub-stream "pal"
  bool Fail = false;               // raises "Broken writer"
  bool ShortTable = false;         // the colour table stops before the corner pixel's index
};

// Every Convert reads this setup; only ResetStandIn changes it, between batches.
TStandInSetup GSetup;
std::atomic<int32_t> GGate{1 << 30};  // conversions allowed to start
// Each Convert call takes the next number from this counter, so the first conversion of a batch is
// number 0.
std::atomic<int32_t> GStarted{0};
// Convert runs on the batch thread, so it appends to the two lists below only while holding this
// lock.
std::mutex GSeenLock;
std::vector<std::pair<int32_t, int32_t>> GSeenSizes;
// This list is true when a conversion received both palettes and false otherwise.
std::vector<bool> GSeenPalettes;

// Reopens the gate fully, zeroes the counter and clears the records, so nothing from an earlier
// batch reaches the next one.
void ResetStandIn(const TStandInSetup& ASetup = {}) {
  GSetup = ASetup;
  GGate = 1 << 30;
  GStarted = 0;
  std::lock_guard<std::mutex> lock(GSeenLock);
  GSeenSizes.clear();
  GSeenPalettes.clear();
}

// Asks for a name in capitals, as formats with the name in their header do.
class TNamedStream : public TCvStream {
public:
  using TCvStream::TCvStream;
  // Upper-cases the name in place; the "native streams" case expects lower-case file names, which
  // shows that a batch never calls this.
  void AdjustFileName(std::string& AFileName) override {
    for (char& c : AFileName) c = char(std::toupper(static_cast<unsigned char>(c)));
  }
};

class TStandInEngine : public TCvDestEngine {
public:
  std::string GetPlatformName() const override { return "Test"; }
  std::string GetModeName() const override { return "Stand-in"; }
  std::unique_ptr<TCvBitmap> Convert(const std::atomic<bool>* ACancel, const TBitmap32& ABitmap32,
                                     const TCvPalette256* APalette1, const TCvPalette256* APalette2,
                                     TCvDestEngineOptions*, TCvDestProgress* AProgress,
                                     std::unique_ptr<TCvStreamList>& AStreams) const override {
    // A conversion waits while its number is at least the gate; with GGate = 1, conversion 0 goes
    // on and conversion 1 waits. It polls every millisecond and calls CheckAbort, so a cancelled
    // batch can end the wait.
    const int32_t index = GStarted++;
    while (index >= GGate) {
      CheckAbort(ACancel);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      // The size and palettes are recorded before the failure check, so a failing writer is still
      // seen.
      std::lock_guard<std::mutex> lock(GSeenLock);
      GSeenSizes.emplace_back(ABitmap32.Width(), ABitmap32.Height());
      GSeenPalettes.push_back(APalette1 != nullptr && APalette2 != nullptr);
    }
    if (GSetup.Fail) throw Exception("Broken writer");
    if (AProgress) AProgress->SetProgress(4, 2);
    TCvPalette256 palette;
    // Without ShortTable, the table is black then yellow; with it, yellow is entry 0, and index 1,
    // used by the corner pixel, lies past the table's end.
    if (!GSetup.ShortTable) palette.AddStdRGB({0, 0, 0});
    palette.AddStdRGB({255, 255, 0});
    std::unique_ptr<TCvBitmap> result;
    if (ABitmap32.Width() >= GSetup.DeepFromWidth)
      result = std::make_unique<TCvBitmap24>(ABitmap32.Width(), ABitmap32.Height());
    else
      result = std::make_unique<TCvBitmap8>(ABitmap32.Width(), ABitmap32.Height(), &palette);
    // The corner pixel is yellow: 0xFFFF00 in a 24-bit result, or index 1 in an 8-bit one.
    result->SetPixel(0, 0, result->BitsPerPixel() == 24 ? 0xFFFF00 : 1);
    for (int32_t i = 0; i < GSetup.Frames; ++i) result->AddFrame(&palette);
    if (GSetup.Streams) {
      // The stream "tst" has size 3 and a sub-stream "pal" of size 2; a native batch writes them
      // as p.tst and p.pal.
      AStreams = std::make_unique<TCvStreamList>();
      auto stream = std::make_unique<TNamedStream>("tst");
      stream->SetSize(3);
      stream->AddNewSubStream("pal", 2);
      AStreams->AddStream(std::move(stream));
    }
    return result;
  }
};

const TCvDestEngineClass* StandIn() { return CvEngineClass<TStandInEngine>(); }

// ---------------------------------------------------------------------------
// Folders and files

class TFolder {
public:
  // The temporary folder and its contents go away when the TFolder is destroyed; isValid checks
  // that the folder was created.
  TFolder() { EXPECT_TRUE(FDir.isValid()); }
  fs::path Path() const { return fs::path(FDir.path().toStdString()); }
  // Returns a string rather than a path, for calls that take file names as strings.
  std::string operator/(const std::string& AName) const { return (Path() / AName).string(); }

private:
  QTemporaryDir FDir;
};

void WritePicture(const fs::path& AFileName, const TCvPicture& APicture) {
  const std::string ext = AFileName.extension().string();
  // The encoder is chosen by the extension; anything other than .png or .gif is written as BMP.
  if (ext == ".png")
    WriteFile(AFileName, EncodePng(APicture.View()));
  else if (ext == ".gif")
    WriteFile(AFileName, EncodeGif(APicture.View()));
  else
    WriteFile(AFileName, EncodeBmp(APicture.View()));
}

Bytes ReadBytes(const fs::path& AFileName) {
  std::ifstream file(AFileName, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

// The names are sorted, so comparisons do not depend on the order in which the directory lists
// them.
std::vector<std::string> FolderNames(const fs::path& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(AFolder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a command printed on standard output.
std::string RunCommand(const std::string& ACommand) {
  std::string output;
  // Standard error is redirected into the output, so the result also holds the command's error
  // text; if popen fails, the result is empty.
  if (FILE* pipe = popen((ACommand + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// Runs a batch to its end and returns its log.
std::vector<std::string> RunBatch(const std::vector<fs::path>* AFiles, const fs::path& ASource,
                                  const fs::path& ADest, const TCvDestEngineClass* AClass,
                                  const TCvDestEngineOptions& AOptions, TCvBatchFormat AFormat) {
  // TakeLogLine returns an empty string when no lines are left, so the loop below collects every
  // line the batch wrote.
  TCvBatchThread thread(AFiles, ASource.string(), ADest.string(), AClass, AOptions, AFormat);
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  std::vector<std::string> log;
  for (std::string line = thread.TakeLogLine(); !line.empty(); line = thread.TakeLogLine()) log.push_back(line);
  return log;
}

std::vector<std::string> RunBatch(const fs::path& ASource, const fs::path& ADest, TCvBatchFormat AFormat,
                                  const TCvDestEngineClass* AClass = StandIn()) {
  // Scans the whole source folder, because no file list is passed, using the engine's own default
  // options.
  auto options = AClass->Create()->CreateOptions();
  return RunBatch(nullptr, ASource, ADest, AClass, *options, AFormat);
}

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The thread

TEST(CvBatchThread, ConvertsThePicturesOfTheFolderOnly) {
  ResetStandIn();
  TFolder source, dest;
  WritePicture(source / "a.bmp", FourColorPicture());
  // A text file and a folder named like a PNG are both in the source; only a.bmp may be converted.
  std::ofstream(source / "notes.txt") << "not a picture";
  fs::create_directory(source.Path() / "sub.png");
  // The destination does not exist yet and is two levels deep, so the batch must create it;
  // success lines name the file without its folder.
  EXPECT_EQ(RunBatch(source.Path(), dest.Path() / "new" / "deeper", TCvBatchFormat::bfBmp),
            (Log{"a.bmp: &Ok"}));
  EXPECT_EQ(FolderNames(dest.Path() / "new" / "deeper"), (Log{"a.bmp"}));
  // The result as the writer made it: 8 bits with its two colours.
  const TCvPicture result = DecodeBmp(ReadBytes(dest.Path() / "new" / "deeper" / "a.bmp"));
  EXPECT_EQ(result.BitsPerPixel(), 8);
  EXPECT_EQ(result.GetPixel(0, 0), 1u);
  EXPECT_EQ(result.Palette()[1], (TCvPictureRGB{255, 255, 0}));
}

TEST(CvBatchThread, FailuresBecomeLogLinesAndTheBatchGoesOn) {
  TFolder source, dest;
  WritePicture(source / "a.bmp", FourColorPicture());
  // Bytes(100, 'x') has a picture's extension but no picture data, so it must fail to decode.
  WriteFile(source / "b.png", Bytes(100, 'x'));  // named .png, holds no picture
  WritePicture(source / "c.gif", FourColorPicture());
  const std::vector<fs::path> files{source / "a.bmp", source / "b.png", source / "c.gif"};
  auto options = TCvDestEngineOptions::Create();

  ResetStandIn();
  // A failed read is logged with its full path, while the successes keep their short names.
  EXPECT_EQ(RunBatch(&files, "-", dest.Path(), StandIn(), *options, TCvBatchFormat::bfPng),
            (Log{"a.bmp: &Ok", (source / "b.png") + ": Unknown image type", "c.gif: &Ok"}));

  // A writer's error comes before any output: the full name again.
  ResetStandIn({.Fail = true});
  EXPECT_EQ(RunBatch(&files, "-", dest.Path(), StandIn(), *options, TCvBatchFormat::bfPng),
            (Log{(source / "a.bmp") + ": Broken writer", (source / "b.png") + ": Unknown image type",
                 (source / "c.gif") + ": Broken writer"}));
}

TEST(CvBatchThread, AnUnwritableDestinationFailsEveryFileWithTheReason) {
  ResetStandIn();
  TFolder source, dest;
  WritePicture(source / "a.bmp", FourColorPicture());
  WritePicture(source / "b.bmp", FourColorPicture());
  std::ofstream(dest / "file") << "a file where a folder should be";
  // A regular file stands where a folder is needed, so the destination cannot be created and each
  // picture fails with the reason.
  const Log log = RunBatch(source.Path(), dest.Path() / "file" / "out", TCvBatchFormat::bfBmp);
  ASSERT_EQ(log.size(), 2u);
  for (const std::string& line : log) {
    // The two lines may come in either order, so each is accepted with either name.
    EXPECT_TRUE(line.starts_with("a.bmp: Cannot create file") || line.starts_with("b.bmp: Cannot create file"))
        << line;
  }
  // An empty destination is no folder, not the working folder.
  const Log empty = RunBatch(source.Path(), "", TCvBatchFormat::bfBmp);
  ASSERT_EQ(empty.size(), 2u);
  for (const std::string& line : empty) EXPECT_TRUE(line.ends_with(".bmp: No destination folder")) << line;
}

TEST(CvBatchThread, AnEmptyOrMissingSourceFolderEndsAtOnce) {
  ResetStandIn();
  TFolder dest;
  struct TCase {
    std::string Folder;
    std::string Line;
  } const cases[] = {
      {dest.Path().string(), ""},
      {dest / "missing", (dest / "missing") + ": Directory not found"},
      {"", "Directory not found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    TCvBatchThread thread(nullptr, c.Folder, dest.Path().string(), StandIn(), *TCvDestEngineOptions::Create(),
                          TCvBatchFormat::bfBmp);
    thread.WaitFor();
    int32_t done = -1, total = -1, position = -1, maximum = -1;
    thread.GetProgress(done, total, position, maximum);
    // In all three cases the batch ends with no files counted and no progress range.
    EXPECT_EQ(total, 0);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(thread.TakeLogLine(), c.Line);
    EXPECT_EQ(thread.TakeLogLine(), "");
  }
}

TEST(CvBatchThread, WritesEveryPictureOfTheResultInTheFormat) {
  struct TCase {
    const char* Name;
    TStandInSetup Setup;
    TCvBatchFormat Format;
    Log Files;
  };
  const TCase cases[] = {
      {"two frames as PNG", {.Frames = 2}, TCvBatchFormat::bfPng, {"p.0.png", "p.1.png", "p.png", "wide.0.png",
                                                                   "wide.1.png", "wide.png"}},
      // A 24-bit result cannot be a GIF: it goes out as BMP beside the others
      // (p is enlarged to the least size, 8 x 8; wide is 16 pixels wide).
      {"GIF", {.DeepFromWidth = 12}, TCvBatchFormat::bfGif, {"p.gif", "wide.bmp"}},
      {"native without streams", {}, TCvBatchFormat::bfNative, {"p.bmp", "wide.bmp"}},
      // Stream names are kept as made: no adjustment in a batch.
      {"native streams", {.Streams = true}, TCvBatchFormat::bfNative, {"p.pal", "p.tst", "wide.pal", "wide.tst"}},
      {"BMP", {.Frames = 1}, TCvBatchFormat::bfBmp, {"p.0.bmp", "p.bmp", "wide.0.bmp", "wide.bmp"}},
  };
  for (const TCase& c : cases) {
    ResetStandIn(c.Setup);
    TFolder source, dest;
    WritePicture(source / "p.png", FourColorPicture());
    WritePicture(source / "wide.bmp", SolidPicture(16, 2, 9, 9, 9));
    const Log log = RunBatch(source.Path(), dest.Path(), c.Format);
    EXPECT_EQ(log.size(), 2u) << c.Name;
    for (const std::string& line : log) EXPECT_TRUE(line.ends_with(": &Ok")) << c.Name << ": " << line;
    EXPECT_EQ(FolderNames(dest.Path()), c.Files) << c.Name;
  }
}

TEST(CvBatchThread, GifsCarryTheGlobalTableOnlyAndPngsTheSoftwareChunk) {
  ResetStandIn({.Frames = 1});
  TFolder source, dest;
  WritePicture(source / "p.png", FourColorPicture());
  ASSERT_EQ(RunBatch(source.Path(), dest.Path(), TCvBatchFormat::bfGif), (Log{"p.png: &Ok"}));
  // Both the main GIF and the frame GIF must carry only a global colour table; the giftext tool
  // reports both kinds.
  for (const char* name : {"p.gif", "p.0.gif"}) {
    const std::string text = RunCommand("giftext " + (dest / name));
    EXPECT_NE(text.find("Global Color Map"), std::string::npos) << text;
    EXPECT_EQ(text.find("Local Color Map"), std::string::npos) << text;
  }
  const TCvPicture gif = DecodeGif(ReadBytes(dest.Path() / "p.gif"));
  EXPECT_EQ(gif.Palette()[1], (TCvPictureRGB{255, 255, 0}));
  EXPECT_EQ(gif.GetPixel(0, 0), 1u);

  // The reset drops the extra frame for the PNG check; pngcheck -t lists text chunks, which must
  // include a Software entry naming the program.
  ResetStandIn();
  ASSERT_EQ(RunBatch(source.Path(), dest.Path(), TCvBatchFormat::bfPng), (Log{"p.png: &Ok"}));
  const std::string text = RunCommand("pngcheck -t " + (dest / "p.png"));
  EXPECT_NE(text.find("Software"), std::string::npos) << text;
  EXPECT_NE(text.find("Chromavert"), std::string::npos) << text;
  EXPECT_NE(text.find("OK"), std::string::npos) << text;
}

// The window saves such results; a batch must write them as well.
TEST(CvBatchThread, AColourTableShorterThanTheIndexesUsedGetsBlackEntries) {
  struct TCase {
    TCvBatchFormat Format;
    const char* Name;
    TCvPicture (*Decode)(std::span<const uint8_t>);
  } const cases[] = {{TCvBatchFormat::bfBmp, "p.bmp", DecodeBmp},
                     {TCvBatchFormat::bfPng, "p.png", DecodePng},
                     {TCvBatchFormat::bfGif, "p.gif", DecodeGif}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetStandIn({.ShortTable = true});
    TFolder source, dest;
    WritePicture(source / "p.png", FourColorPicture());
    ASSERT_EQ(RunBatch(source.Path(), dest.Path(), c.Format), (Log{"p.png: &Ok"}));
    const TCvPicture written = c.Decode(ReadBytes(dest.Path() / c.Name));
    ASSERT_GE(written.Palette().size(), 2u);
    EXPECT_EQ(written.Palette()[0], (TCvPictureRGB{255, 255, 0}));
    // Entry 1, past the table the writer made, is written as black, and pixels keep their indexes:
    // the corner stays 1 and its neighbour 0.
    EXPECT_EQ(written.Palette()[1], (TCvPictureRGB{0, 0, 0}));
    EXPECT_EQ(written.GetPixel(0, 0), 1u);
    EXPECT_EQ(written.GetPixel(1, 0), 0u);
  }
}

TEST(CvBatchThread, SizesEachPictureByTheOptions) {
  struct TCase {
    const char* Name;
    int32_t Width, Height;
    TCvPixelAspect Aspect;
    bool Locked;
    std::pair<int32_t, int32_t> Expected;
  };
  // Unlocked, 3000 x 600 is fitted to width 2048, and 600 * 2048 / 3000 = 409.6 rounds to 410.
  // Locked, the options' 100 x 50 is used. Wide pixels halve 320 to 160. A 4 x 2 picture is raised
  // to 8 x 8.
  const TCase cases[] = {
      {"fitted into the 2048 limit", 3000, 600, TCvPixelAspect::pa1x1, false, {2048, 410}},
      {"locked", 3000, 600, TCvPixelAspect::pa1x1, true, {100, 50}},
      {"wide pixels", 320, 200, TCvPixelAspect::pa2x1, false, {160, 200}},
      {"raised to the minimum", 4, 2, TCvPixelAspect::pa1x1, false, {8, 8}},
  };
  for (const TCase& c : cases) {
    ResetStandIn();
    TFolder source, dest;
    WritePicture(source / "p.png", SolidPicture(c.Width, c.Height, 10, 20, 30));
    auto options = TCvDestEngineOptions::Create();
    options->SetWidth(100);
    options->SetHeight(50);
    options->SetLockSize(c.Locked);
    options->SetPixelAspectIndex(c.Aspect);
    EXPECT_EQ(RunBatch(nullptr, source.Path(), dest.Path(), StandIn(), *options, TCvBatchFormat::bfBmp),
              (Log{"p.png: &Ok"}))
        << c.Name;
    // Exactly one conversion must have run, so the single recorded size belongs to this case.
    ASSERT_EQ(GSeenSizes.size(), 1u) << c.Name;
    EXPECT_EQ(GSeenSizes[0], c.Expected) << c.Name;
  }
}

TEST(CvBatchThread, EachPictureBringsItsPalettesButAJpegNone) {
  TFolder source, dest;
  WritePicture(source / "a.gif", FourColorPicture());
  QImage jpeg(8, 8, QImage::Format_RGB32);
  jpeg.fill(Qt::red);
  ASSERT_TRUE(jpeg.save(QString::fromStdString(source / "b.jpg"), "JPEG"));
  const std::vector<fs::path> files{source / "a.gif", source / "b.jpg"};
  auto options = TCvDestEngineOptions::Create();
  // With the original palette in use, the GIF must pass both palettes to the writer and the JPEG
  // neither.
  options->SetUseOriginalPalette(true);
  ResetStandIn();
  EXPECT_EQ(RunBatch(&files, "-", dest.Path(), StandIn(), *options, TCvBatchFormat::bfBmp),
            (Log{"a.gif: &Ok", "b.jpg: &Ok"}));
  EXPECT_EQ(GSeenPalettes, (std::vector<bool>{true, false}));
}

TEST(CvBatchThread, OriginalPaletteKeepsTheGifsOwnColours) {
  // A 16-colour GIF: "Original palette" maps onto its palette, as the window does.
  TCvPicture picture(16, 8, 8);
  // Each of the 16 entries differs in every channel, and pixel x of each row uses index x, so a
  // wrong mapping shows up.
  for (int32_t i = 0; i < 16; ++i) picture.Palette().push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x) picture.ScanLine(y)[x] = uint8_t(x);
  TFolder source, dest;
  WritePicture(source / "g.gif", picture);
  const TCvDestEngineClass* original = CvEngineClass<TCvCustomOriginalPaletteEngine>();
  auto options = original->Create()->CreateOptions();
  options->SetDitherMethod(TCvDitherMethod::dmNone);
  // With dithering off, the real original-palette engine must keep the GIF's table and map each
  // pixel to its own entry.
  EXPECT_EQ(RunBatch(nullptr, source.Path(), dest.Path(), original, *options, TCvBatchFormat::bfGif),
            (Log{"g.gif: &Ok"}));
  const TCvPicture result = DecodeGif(ReadBytes(dest.Path() / "g.gif"));
  ASSERT_GE(result.Palette().size(), 16u);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(result.Palette()[size_t(i)], picture.Palette()[size_t(i)]) << i;
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(result.GetPixel(x, 1), uint32_t(x)) << x;
}

TEST(CvBatchThread, RealWritersMakeScreensAndPalettedPngs) {
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  const TCvDestEngineList& list = EngineList();
  // Each real engine is looked up by platform and checked by mode name before use, so a change in
  // the registry order fails here rather than later.
  const int32_t zx = list.IndexOfPlatform("ZX Spectrum");
  ASSERT_GE(zx, 0);
  const TCvDestEngineClass* screen = list.GetSubTypes(zx)->GetEngineClass(0);
  ASSERT_EQ(screen->GetModeName(), "256x192x4");
  const TCvDestEngineClass* palette = list.GetSubTypes(list.IndexOfPlatform("Common"))->GetEngineClass(1);
  ASSERT_EQ(palette->GetModeName(), "Palette");

  TFolder source, dest;
  WritePicture(source / "photo.png", SolidPicture(320, 240, 200, 40, 40));
  EXPECT_EQ(RunBatch(source.Path(), dest.Path(), TCvBatchFormat::bfNative, screen), (Log{"photo.png: &Ok"}));
  // The native output of the ZX Spectrum 256x192x4 mode is a .scr file of 6912 bytes.
  EXPECT_EQ(fs::file_size(dest.Path() / "photo.scr"), 6912u);
  EXPECT_EQ(RunBatch(source.Path(), dest.Path(), TCvBatchFormat::bfPng, palette), (Log{"photo.png: &Ok"}));
  // The "Palette" mode keeps the source size of 320 x 240 and writes an indexed PNG.
  const TCvPicture png = DecodePng(ReadBytes(dest.Path() / "photo.png"));
  EXPECT_EQ(png.Width(), 320);
  EXPECT_EQ(png.Height(), 240);
  EXPECT_TRUE(png.Indexed());
  InitializeDestEngines();
}

TEST(CvBatchThread, NeverReplacesAPictureOfTheBatchNorItsOwnOutput) {
  ResetStandIn();
  TFolder folder;
  WritePicture(folder / "a.png", FourColorPicture());
  WritePicture(folder / "a.gif", FourColorPicture());
  const Bytes original = ReadBytes(folder.Path() / "a.png");
  // Into its own folder as PNG: a.png would be replaced by its conversion.
  const Log log = RunBatch(folder.Path(), folder.Path(), TCvBatchFormat::bfPng);
  ASSERT_EQ(log.size(), 2u);
  for (const std::string& line : log)
    EXPECT_NE(line.find("is a picture of this batch"), std::string::npos) << line;
  EXPECT_EQ(ReadBytes(folder.Path() / "a.png"), original);

  // Elsewhere, a.png and a.gif both make a.bmp: the second is refused.
  TFolder dest;
  // Both pictures map to a.bmp; which one comes first is not fixed, so the lines are counted: one
  // success and one refusal.
  const Log second = RunBatch(folder.Path(), dest.Path(), TCvBatchFormat::bfBmp);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(int(std::count_if(second.begin(), second.end(),
                              [](const std::string& l) { return l.ends_with(": &Ok"); })),
            1);
  EXPECT_EQ(int(std::count_if(second.begin(), second.end(), [](const std::string& l) {
              return l.find("was already written in this batch") != std::string::npos;
            })),
            1);
}

TEST(CvBatchThread, StoppingEndsTheFileInProgressWithoutALogLine) {
  ResetStandIn();
  TFolder source, dest;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WritePicture(source / name, FourColorPicture());
  // The gate lets only the first conversion through; the loop below waits until the second has
  // entered the writer.
  GGate = 1;  // the first file converts, the second waits inside the writer
  TCvBatchThread thread(nullptr, source.Path().string(), dest.Path().string(), StandIn(),
                        *TCvDestEngineOptions::Create(), TCvBatchFormat::bfBmp);
  while (GStarted < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int32_t done = 0, total = 0, position = 0, maximum = 0;
  thread.GetProgress(done, total, position, maximum);
  // One file of three is done, and progress runs in units of 100 for each file: 100 of 300.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(position, 100);
  EXPECT_EQ(maximum, 300);
  // Stopping ends the waiting conversion: only the first file's success is logged, no third
  // conversion starts, and one file is written.
  thread.Terminate();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(thread.TakeLogLine().ends_with(": &Ok"));
  EXPECT_EQ(thread.TakeLogLine(), "");
  EXPECT_EQ(GStarted, 2) << "no file after the stop";
  EXPECT_EQ(FolderNames(dest.Path()).size(), 1u);
}

// ---------------------------------------------------------------------------
// The dialog

class TFolderScript : public ICvDialogService {
public:
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  // Records the start folder and whether the folder must already exist; an empty Answer stands for
  // a cancelled choice.
  std::string SelectFolder(QWidget*, const std::string& AStart, bool AExistingOnly) override {
    Calls.push_back(AStart + (AExistingOnly ? " existing" : " new"));
    return Answer;
  }
  std::vector<std::string> Calls;
  std::string Answer;
};

class CvBatchConvertForm : public ::testing::Test {
protected:
  void SetUp() override {
    WritePath("");
    WriteBatchPath("");
    Dest.SetEngine(StandIn());
  }
  // The dialog service is cleared after each test, so no later test calls a script that no longer
  // exists.
  void TearDown() override { SetDialogService(nullptr); }
  TCvDest Dest;
};

TEST_F(CvBatchConvertForm, ShowsTheSourceRowOnlyWithoutAFolderList) {
  WritePath("/pictures");
  {
    auto form = ShellCreateForm<TCvBatchConvertForm>(nullptr, &Dest);
    ASSERT_NE(form->SourceEdit(), nullptr);
    EXPECT_EQ(form->SourceEdit()->text(), "/pictures");
    EXPECT_EQ(form->DestEdit()->text(), "/pictures") << "the picture folder while no batch folder is kept";
    EXPECT_EQ(form->FormatList()->currentText(), "Native");
    // The format list has four entries, and Native is chosen first.
    EXPECT_EQ(form->FormatList()->count(), 4);
    EXPECT_EQ(form->windowTitle(), "Batch convert");
    EXPECT_EQ(form->SourceButton()->width(), form->DestButton()->width());
    EXPECT_EQ(form->ConvertButton()->width(), form->CancelButton()->width());
    EXPECT_GT(form->LogMemo()->height(), form->ProgressBar()->height());

    // "Select...": the source must exist, the destination may be made.
    TFolderScript script;
    script.Answer = "/chosen";
    SetDialogService(&script);
    form->SourceButton()->click();
    EXPECT_EQ(form->SourceEdit()->text(), "/chosen");
    script.Answer = "";
    form->DestButton()->click();
    EXPECT_EQ(form->DestEdit()->text(), "/pictures") << "a cancelled choice keeps the text";
    ASSERT_EQ(script.Calls.size(), 2u);
    EXPECT_TRUE(script.Calls[0].ends_with(" existing"));
    EXPECT_TRUE(script.Calls[1].ends_with(" new"));
  }
  // With a file list, the source row is not created, and the destination comes from the saved
  // batch folder.
  WriteBatchPath("/out");
  TFolder folder;
  WritePicture(folder / "a.bmp", FourColorPicture());
  TCvSourceFiles files;
  files.OpenFolder(folder.Path());
  ASSERT_EQ(files.Files().size(), 1u);
  auto form = ShellCreateForm<TCvBatchConvertForm>(&files, &Dest);
  EXPECT_EQ(form->SourceEdit(), nullptr);
  EXPECT_EQ(form->DestEdit()->text(), "/out");
}

TEST_F(CvBatchConvertForm, ConvertsWithProgressAndCloses) {
  ResetStandIn();
  TFolder source, dest;
  for (int i = 0; i < 10; ++i)
    WritePicture(source / std::string("p").append(std::to_string(i)).append(".bmp"), FourColorPicture());
  // With the gate at 2, the third file waits, so the timer can see "3 of 10" before the batch goes
  // on.
  GGate = 2;  // the third file waits until the test has seen the progress
  auto form = ShellCreateForm<TCvBatchConvertForm>(nullptr, &Dest);
  // The spaces around the source folder must be trimmed before the folder is used and saved.
  form->SourceEdit()->setText(QString::fromStdString(" " + source.Path().string() + " "));
  form->DestEdit()->setText(QString::fromStdString(dest.Path().string()));
  form->FormatList()->setCurrentIndex(int(TCvBatchFormat::bfPng));

  QStringList progress;
  QString finalLog;
  QTimer watch;
  watch.setInterval(20);
  // Every 20 ms the timer records each new progress caption, opens the gate for all ten files once
  // "3 of 10" shows, and, when the Cancel button has become Close, keeps the log and clicks Close.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString text = form->ProgressLabel()->Caption();
    if (!text.isEmpty() && (progress.isEmpty() || progress.back() != text)) progress << text;
    if (text == "3 of 10") GGate = 10;
    if (form->CancelButton()->text() == "Close" && finalLog.isEmpty()) {
      finalLog = form->LogMemo()->toPlainText();
      form->CancelButton()->click();
    }
  });
  // The single-shot timer runs once the modal loop has started, so the click happens while the
  // form is shown.
  QTimer::singleShot(0, [&] {
    form->ConvertButton()->click();
    EXPECT_FALSE(form->ConvertButton()->isEnabled());
    EXPECT_FALSE(form->SourceEdit()->isEnabled());
    EXPECT_FALSE(form->FormatList()->isEnabled());
    EXPECT_TRUE(form->CancelButton()->isEnabled());
    watch.start();
  });
  EXPECT_EQ(form->ShowModal(), 2);
  EXPECT_TRUE(progress.contains("3 of 10")) << progress.join(", ").toStdString();
  EXPECT_EQ(finalLog.count("&Ok"), 10) << finalLog.toStdString();
  EXPECT_TRUE(finalLog.startsWith("p")) << finalLog.toStdString();
  EXPECT_EQ(form->ProgressBar()->value(), form->ProgressBar()->maximum());
  // A maximum of 1000 is ten files at 100 units each.
  EXPECT_EQ(form->ProgressBar()->maximum(), 1000);
  EXPECT_EQ(FolderNames(dest.Path()).size(), 10u);
  // The folders are kept, trimmed.
  EXPECT_EQ(ReadPath(), source.Path().string());
  EXPECT_EQ(ReadBatchPath(), dest.Path().string());
}

TEST_F(CvBatchConvertForm, ClosingStopsTheBatchWithoutALogLine) {
  ResetStandIn();
  TFolder source, dest;
  WritePicture(source / "a.bmp", FourColorPicture());
  // A gate of 0 makes even the first conversion wait, so the form is closed while that file is in
  // progress.
  GGate = 0;  // the writer waits until it is cancelled
  auto form = ShellCreateForm<TCvBatchConvertForm>(nullptr, &Dest);
  form->SourceEdit()->setText(QString::fromStdString(source.Path().string()));
  form->DestEdit()->setText(QString::fromStdString(dest.Path().string()));
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The form closes only once the caption shows "1 of 1" and the writer has started, so the stop
    // comes mid-file.
    if (form->ProgressLabel()->Caption() == "1 of 1" && GStarted == 1) form->close();
  });
  QTimer::singleShot(0, [&] {
    form->ConvertButton()->click();
    watch.start();
  });
  EXPECT_EQ(form->ShowModal(), 2);
  watch.stop();
  // The thread still exists after the form closes; the test stops it and waits before destroying
  // the form, then checks that no log line and no output file remain.
  TCvBatchThread* thread = form->Thread();
  ASSERT_NE(thread, nullptr);
  thread->Terminate();
  thread->WaitFor();
  EXPECT_EQ(thread->TakeLogLine(), "");
  form.reset();
  EXPECT_EQ(GStarted, 1);
  EXPECT_TRUE(FolderNames(dest.Path()).empty());
}

}  // namespace
