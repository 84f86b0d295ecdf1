// The source component: loaders, pasted data, the region, imports and what
// its clients are told.
#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "ComponentTestSupport.h"
#include "app/controls/CvSource.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvExceptions.h"
#include "core/PictureFixtures.h"

namespace {

namespace fs = std::filesystem;
using components::Bytes;

// Records what a source tells, one line per notification.
class TSourceRecorder : public QObject, public ICvSourceClient {
public:
  // Each notification becomes one line with its kind and size, or nil for no picture, so whole
  // sequences compare at once.
  void OriginalChanged(const TBitmap32* APicture) override { Events.push_back("Original " + Size(APicture)); }
  void RegionChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                     const TCvPalette256* AUsedPalette) override {
    // Palette counts follow as file/used, nil where absent: a four-colour PNG gives 4/4 and a JPEG
    // nil/nil.
    Events.push_back("Region " + Size(ARegion) + Palettes(AFilePalette, AUsedPalette));
  }
  void RegionTextsChanged(const TBitmap32* ARegion, const TCvPalette256* AFilePalette,
                          const TCvPalette256* AUsedPalette, const std::string& AAuthor,
                          const std::string& AComment) override {
    // The import test expects this event in place of RegionChanged when the import supplies an
    // author.
    Events.push_back("Texts " + Size(ARegion) + Palettes(AFilePalette, AUsedPalette) + " " + AAuthor + "/" +
                     AComment);
  }
  // Hands back the recorded lines and empties the list, so each check sees only what happened
  // since the last.
  std::vector<std::string> Take() { return std::exchange(Events, {}); }
  std::vector<std::string> Events;

private:
  static std::string Size(const TBitmap32* APicture) {
    return APicture ? std::to_string(APicture->Width()) + "x" + std::to_string(APicture->Height()) : "nil";
  }
  static std::string Palettes(const TCvPalette256* AFile, const TCvPalette256* AUsed) {
    auto count = [](const TCvPalette256* P) { return P ? std::to_string(P->Count()) : std::string("nil"); };
    return " " + count(AFile) + "/" + count(AUsed);
  }
};

// A reader of ".tst" files, enough for the candidates of an import.
class TTestReader : public TCvSourceEngine {
public:
  using TCvSourceEngine::TCvSourceEngine;
  // Claims a stream by extension alone; the empty .tst case below shows that is not enough to load
  // it.
  static TCvDetectResult Detect(TCvLoadSource& ASource) {
    return ASource.Extension() == ".tst" ? TCvDetectResult(TCvDetectFlag::Extension) : TCvDetectResult();
  }
};

void RegisterTestReader() {
  // The function-local static makes the registration run once per process however many tests call
  // this.
  static const bool registered = [] {
    RegisterSourceEngine(SourceEngineClass<TTestReader>("TTestReader"));
    return true;
  }();
  (void)registered;
}

// Stands in for the Import dialog: remembers what it was given and answers
// with a 3 x 2 picture, or cancels.
class TFakeImportDialog : public ICvImportDialog {
public:
  // Records what the source passed in, then cancels or answers with a one-colour 3 x 2 picture, a
  // one-entry file palette and the configured author. No used palette is set, which the events
  // show as 1/nil.
  bool Execute(TCvLoadSource& ASource, TCvSourceEngineList& AEngines, TCvImportResult& AResult) override {
    SeenName = ASource.Name();
    SeenEngines = AEngines.GetCount();
    if (Cancel) return false;
    AResult.Picture = std::make_unique<TBitmap32>(3, 2);
    AResult.Picture->Clear(0xFF102030);
    AResult.FilePalette = std::make_unique<TCvPalette256>();
    AResult.FilePalette->AddRGB(1, 2, 3);
    AResult.Author = Author;
    return true;
  }
  bool Cancel = false;
  std::string Author;
  std::string SeenName;
  int SeenEngines = -1;
};

class CvSource : public ::testing::Test {
protected:
  // A newly added client is told the current state at once, so those events are discarded before
  // each test.
  void SetUp() override {
    Source.AddClient(&Recorder);
    Recorder.Take();
  }
  // The file's name, extension included, is what the source reports as its name after loading it.
  fs::path File(const std::string& AName, const Bytes& ABytes) {
    const fs::path file = fs::path(FTemp.path().toStdString()) / AName;
    components::WriteFile(file, ABytes);
    return file;
  }
  // A known start: four.png with four-colour file and used palettes, its load events already
  // taken.
  void LoadFourColors() {
    Source.LoadFromFile(File("four.png", EncodePng(components::FourColorPicture().View())));
    Recorder.Take();
  }

  QTemporaryDir FTemp;
  TCvSource Source;
  TSourceRecorder Recorder;
};

// Each format loads through LoadFromFile and then LoadFromStream with the same bytes, each sending
// Original and Region events. The region starts as the whole picture, and only BMP, PNG and GIF
// carry palettes. The loop ends on the JPEG, whose flat 200,100,50 reads back as 0xC86432.
TEST_F(CvSource, EachLoaderGivesThePictureAndThePalettesItsFormatHas) {
  const TCvPicture four = components::FourColorPicture();
  Bytes rgb;
  for (int i = 0; i < 4 * 2; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  struct TCase {
    std::string Name;
    Bytes Data;
    std::string Region;
  };
  const TCase cases[] = {
      {"four.bmp", EncodeBmp(four.View()), "Region 4x2 4/4"},
      {"four.png", EncodePng(four.View()), "Region 4x2 4/4"},
      {"four.gif", EncodeGif(four.View()), "Region 4x2 4/4"},
      {"plain.jpg", fixtures::MakeJpeg(4, 2, 3, rgb), "Region 4x2 nil/nil"},
  };
  for (const TCase& c : cases) {
    Source.LoadFromFile(File(c.Name, c.Data));
    EXPECT_EQ(Source.Name(), c.Name);
    EXPECT_EQ(Recorder.Take(), (std::vector<std::string>{"Original 4x2", c.Region})) << c.Name;
    EXPECT_EQ(Source.Region(), (TRect{0, 0, 4, 2}));
    ASSERT_NE(Source.RegionBitmap(), nullptr);
    EXPECT_EQ(*Source.RegionBitmap(), *Source.Picture());
    if (c.Name != "plain.jpg") {
      EXPECT_EQ(Source.Picture()->GetPixel(3, 0), 0xFFFFFFFFu) << c.Name;
    }

    Source.LoadFromStream("again", c.Data);
    EXPECT_EQ(Source.Name(), "again");
    EXPECT_EQ(Recorder.Take().size(), 2u);
  }
  EXPECT_EQ(Source.Picture()->GetPixel(0, 0) & 0xFFFFFFu, 0xC86432u) << "JPEG at quality 100 keeps a flat colour";
}

TEST_F(CvSource, StreamsOfNoPictureKindChangeNothing) {
  LoadFourColors();
  // A palette file matches no picture loader, so the load raises before anything is replaced or
  // announced.
  const Bytes palette = {'J', 'A', 'S', 'C', '-', 'P', 'A', 'L', '\r', '\n'};
  try {
    Source.LoadFromStream("x", palette);
    FAIL() << "a palette file is no picture";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Unknown image type");
  }
  EXPECT_EQ(Source.Name(), "four.png");
  EXPECT_NE(Source.Picture(), nullptr);
  EXPECT_TRUE(Recorder.Events.empty());
}

// A picture that turns out damaged only while it is decoded leaves the
// source as it was: a pasted picture or an edited result would be lost for
// good otherwise.
TEST_F(CvSource, ADamagedPictureLeavesEverythingAsItWas) {
  LoadFourColors();
  Source.SetRegion(TRect{1, 0, 3, 2});
  Recorder.Take();
  // Copies taken before the failed loads, for comparison afterwards.
  const TBitmap32 picture = *Source.Picture();
  const TBitmap32 region = *Source.RegionBitmap();

  Bytes rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  // Each format is damaged its own way: PNG cut in half, BMP given a bit depth of 7, JPEG cut
  // inside its tables, GIF missing its last six bytes. Only the message prefix is compared.
  Bytes png = EncodePng(components::FourColorPicture().View());
  png.resize(png.size() / 2);
  Bytes bmp = EncodeBmp(components::FourColorPicture().View());
  bmp[28] = 7;  // bits per pixel
  Bytes jpeg = fixtures::MakeJpeg(16, 8, 3, rgb);
  jpeg.resize(200);  // inside the tables, before any frame
  Bytes gif = EncodeGif(components::FourColorPicture().View());
  gif.resize(gif.size() - 6);
  const struct {
    std::string Name;
    Bytes Data;
    std::string Error;
  } cases[] = {
      {"cut.png", png, "Invalid PNG picture: "},
      {"corrupt.bmp", bmp, "Invalid BMP picture: unsupported depth of 7 bits per pixel"},
      {"cut.jpg", jpeg, "Invalid JPEG picture: "},
      {"cut.gif", gif, "Invalid GIF picture: "},
  };
  for (const auto& c : cases) {
    // The file path and the in-memory path must both keep the old state.
    for (const bool fromFile : {true, false}) {
      SCOPED_TRACE(c.Name + (fromFile ? " from a file" : " from memory"));
      try {
        if (fromFile)
          Source.LoadFromFile(File(c.Name, c.Data));
        else
          Source.LoadFromStream(c.Name, c.Data);
        ADD_FAILURE() << "a damaged picture loads";
      } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()).substr(0, c.Error.size()), c.Error) << E.what();
      }
      EXPECT_EQ(Source.Name(), "four.png");
      ASSERT_NE(Source.Picture(), nullptr);
      EXPECT_EQ(*Source.Picture(), picture);
      EXPECT_EQ(Source.Region(), (TRect{1, 0, 3, 2}));
      ASSERT_NE(Source.RegionBitmap(), nullptr);
      EXPECT_EQ(*Source.RegionBitmap(), region);
      ASSERT_NE(Source.FilePalette(), nullptr);
      ASSERT_NE(Source.UsedPalette(), nullptr);
      EXPECT_EQ(Source.FilePalette()->Count(), 4);
      EXPECT_EQ(Source.UsedPalette()->Count(), 4);
      EXPECT_EQ(Recorder.Take(), std::vector<std::string>()) << "no client is told";
    }
  }
  // A bitmap handle that holds no valid bitmap keeps it too.
  EXPECT_THROW(Source.LoadFromBitmap("Unnamed", nullptr), Exception);
  EXPECT_EQ(Source.Name(), "four.png");
  EXPECT_EQ(*Source.Picture(), picture);
  EXPECT_TRUE(Recorder.Events.empty());

  // The next good picture loads as usual.
  Source.LoadFromStream("good.png", EncodePng(components::SolidPicture(5, 3, 1, 2, 3).View()));
  EXPECT_EQ(Source.Name(), "good.png");
  EXPECT_EQ(Source.Region(), (TRect{0, 0, 5, 3}));
  EXPECT_EQ(Recorder.Take(), (std::vector<std::string>{"Original 5x3", "Region 5x3 1/1"}));
}

// Offered both image data and a file URL, the source loads the image under the name Unnamed.
// 0xFF0A141E is the fill 10,20,30 made opaque.
TEST_F(CvSource, PastedDataPrefersTheImageOverTheFiles) {
  const fs::path file = File("four.bmp", EncodeBmp(components::FourColorPicture().View()));
  QImage image(5, 3, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));

  QMimeData both;
  both.setImageData(image);
  both.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  EXPECT_TRUE(TCvSource::CanPaste(&both));
  Source.LoadFromDataObject(&both);
  EXPECT_EQ(Source.Name(), "Unnamed");
  ASSERT_NE(Source.Picture(), nullptr);
  EXPECT_EQ(Source.Picture()->Width(), 5);
  EXPECT_EQ(Source.Picture()->GetPixel(4, 2), 0xFF0A141Eu);

  QMimeData files;
  // From a file list the readable first entry loads, and the missing second path raises nothing.
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string())), QUrl::fromLocalFile("/no/such.png")});
  Source.LoadFromDataObject(&files);
  EXPECT_EQ(Source.Name(), "four.bmp");
  EXPECT_EQ(Source.Picture()->Width(), 4);

  QMimeData text;
  text.setText("four.bmp");
  // Plain text cannot be pasted, and loading it anyway changes nothing and notifies no one.
  EXPECT_FALSE(TCvSource::CanPaste(&text));
  Recorder.Take();
  Source.LoadFromDataObject(&text);
  EXPECT_TRUE(Recorder.Events.empty());
  EXPECT_EQ(Source.Name(), "four.bmp");
}

TEST_F(CvSource, OnlyANewRegionIsAnnouncedAndOutsideThePictureIsWhite) {
  LoadFourColors();
  // Setting the region it already has sends nothing.
  Source.SetRegion(TRect{0, 0, 4, 2});
  EXPECT_TRUE(Recorder.Events.empty());

  // 2..6 by 1..3 reaches past the 4 x 2 picture; the part outside is opaque white.
  Source.SetRegion(TRect{2, 1, 6, 3});
  EXPECT_EQ(Recorder.Take(), (std::vector<std::string>{"Region 4x2 4/4"}));
  const TBitmap32& region = *Source.RegionBitmap();
  EXPECT_EQ(region.GetPixel(0, 0), 0xFF00FF00u);  // picture pixel (2, 1): green
  EXPECT_EQ(region.GetPixel(1, 0), 0xFFFF0000u);  // (3, 1): red
  EXPECT_EQ(region.GetPixel(2, 0), 0xFFFFFFFFu);  // beyond the picture
  EXPECT_EQ(region.GetPixel(0, 1), 0xFFFFFFFFu);
  // A left edge of 3 past a right edge of 1 is rejected.
  EXPECT_THROW(Source.SetRegion(TRect{3, 0, 1, 2}), Exception);
}

TEST_F(CvSource, ANewClientIsToldTheCurrentStateAtOnce) {
  TSourceRecorder late;
  Source.AddClient(&late);
  // Before any load there is no picture and no palettes.
  EXPECT_EQ(late.Take(), (std::vector<std::string>{"Original nil", "Region nil nil/nil"}));
  Source.RemoveClient(&late);
  LoadFourColors();
  Source.AddClient(&late);
  EXPECT_EQ(late.Take(), (std::vector<std::string>{"Original 4x2", "Region 4x2 4/4"}));
  {
    TSourceRecorder gone;
    Source.AddClient(&gone);
  }
  Source.Clear();  // the destroyed client is not told (the sanitizer would tell)
  EXPECT_EQ(late.Take(), (std::vector<std::string>{"Original nil", "Region nil nil/nil"}));
}

TEST_F(CvSource, ANativeFileGoesThroughTheImportDialog) {
  RegisterTestReader();
  TFakeImportDialog dialog;
  dialog.Author = "Ann";
  Source.SetImportDialog(&dialog);
  // Only TTestReader claims .tst, so these 100 bytes go to the import dialog.
  const fs::path native = File("pic.tst", Bytes(100, 0x55));
  Source.LoadFromFile(native);
  EXPECT_EQ(dialog.SeenName, "pic.tst");
  EXPECT_GE(dialog.SeenEngines, 1);
  EXPECT_EQ(Source.Name(), "pic.tst");
  // With an author, the region arrives as a Texts event carrying it, a one-entry file palette and
  // no used palette.
  EXPECT_EQ(Recorder.Take(), (std::vector<std::string>{"Original 3x2", "Texts 3x2 1/nil Ann/"}));

  dialog.Author.clear();
  Source.LoadFromFile(native);
  EXPECT_EQ(Recorder.Take(), (std::vector<std::string>{"Original 3x2", "Region 3x2 1/nil"}));

  dialog.Cancel = true;
  LoadFourColors();
  // A cancelled dialog leaves four.png in place and sends nothing.
  Source.LoadFromFile(native);
  EXPECT_EQ(Source.Name(), "four.png") << "a cancelled import changes nothing";
  EXPECT_TRUE(Recorder.Events.empty());
}

TEST_F(CvSource, AnImportHandlerMayTakeTheCandidates) {
  RegisterTestReader();
  std::unique_ptr<TCvLoadSource> keptSource;
  std::unique_ptr<TCvSourceEngineList> keptEngines;
  // The handler gets the load source and engine list by reference and may move them out to keep
  // them.
  Source.SetOnImport([&](std::unique_ptr<TCvLoadSource>& ASource, std::unique_ptr<TCvSourceEngineList>& AEngines) {
    keptSource = std::move(ASource);
    keptEngines = std::move(AEngines);
  });
  Source.LoadFromFile(File("later.tst", Bytes(10, 1)));
  ASSERT_NE(keptEngines, nullptr);
  ASSERT_NE(keptSource, nullptr);
  EXPECT_EQ(keptEngines->GetEngine(0)->Source().Name(), "later.tst");
  // The engines refer to the load source, as GetEngine(0)->Source() shows, and are released first.
  keptEngines.reset();
}

TEST_F(CvSource, AnUnknownNativeFileKeepsThePicture) {
  LoadFourColors();
  // Neither an unclaimed extension nor a zero-length .tst file finds a loader. Both raise
  // EUnknownImageType and leave the picture and clients untouched.
  EXPECT_THROW(Source.LoadFromFile(File("data.xyz", Bytes(64, 7))), EUnknownImageType);
  EXPECT_THROW(Source.LoadFromFile(File("empty.tst", Bytes())), EUnknownImageType);
  EXPECT_EQ(Source.Name(), "four.png");
  EXPECT_NE(Source.Picture(), nullptr);
  EXPECT_TRUE(Recorder.Events.empty());
}

}  // namespace
