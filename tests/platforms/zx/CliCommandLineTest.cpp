// The command-line mode, run as the real program in a temporary folder:
// messages, exit status, the option grammar and the files written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CvPictureCodec.h"

#ifdef CV_CHROMAVERT_EXE

namespace fs = std::filesystem;

namespace {

struct TRunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

std::string ReadAll(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Quote(const std::string& AText) {
  std::string result = "'";
  for (char c : AText) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

class CliTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "chromavert-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    FRoot = name;
    FWork = FRoot / "work";
    fs::create_directory(FWork);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(FRoot, ec);
  }

  // Runs the program in the work folder with AArgs; its two streams are
  // captured apart. A run that hangs is ended after a minute (status 124).
  // AEnvironment goes before the program (NAME=value ...).
  TRunResult Run(const std::vector<std::string>& AArgs, const std::string& AEnvironment = {}) {
    std::string command =
        "cd " + Quote(FWork.string()) + " && " + AEnvironment + " timeout 60 " + Quote(CV_CHROMAVERT_EXE);
    for (const std::string& a : AArgs) {
      command += ' ';
      command += Quote(a);
    }
    command += " >" + Quote((FRoot / "out").string()) + " 2>" + Quote((FRoot / "err").string());
    const int raw = std::system(command.c_str());
    TRunResult result;
    result.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.Out = ReadAll(FRoot / "out");
    result.Err = ReadAll(FRoot / "err");
    return result;
  }

  // A 24-bit BMP of AWidth x AHeight in one colour ($RRGGBB).
  void WriteBmp(const std::string& AName, int32_t AWidth, int32_t AHeight, uint32_t AColor) {
    TCvPicture picture(AWidth, AHeight, 24);
    for (int32_t y = 0; y < AHeight; ++y)
      for (int32_t x = 0; x < AWidth; ++x) {
        uint8_t* p = picture.ScanLine(y) + 3 * x;
        p[0] = uint8_t(AColor);
        p[1] = uint8_t(AColor >> 8);
        p[2] = uint8_t(AColor >> 16);
      }
    const std::vector<uint8_t> bytes = EncodeBmp(picture.View());
    std::ofstream(FWork / AName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
  }

  // Names of the work folder's files ending in ".bmp" (any case), in the
  // order the file system lists them.
  std::vector<std::string> ListedBmps() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(FWork)) {
      std::string name = entry.path().filename().string();
      std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
      for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".bmp") result.push_back(name);
    }
    return result;
  }

  std::vector<uint8_t> ReadBytes(const std::string& AName) const {
    const std::string s = ReadAll(FWork / AName);
    return std::vector<uint8_t>(s.begin(), s.end());
  }

  fs::path FRoot;
  fs::path FWork;
};

}  // namespace

// Without a display the window toolkit cannot start: a run without a mode
// word (or with an unknown one) tries to open the window and fails, while a
// run with a mode word never starts the toolkit and converts.
TEST_F(CliTest, OnlyTheWindowNeedsADisplay) {
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb";
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"GMX320", "."}}) {
    const TRunResult r = Run(args, noDisplay);
    EXPECT_NE(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find("xcb"), std::string::npos) << r.Err;
  }
  WriteBmp("a.bmp", 16, 8, 0x808080);
  const TRunResult r = Run({"GMX160", "."}, noDisplay);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadBytes("a.c").size(), 16128u) << r.Out;
}

TEST_F(CliTest, ArgumentMessagesGoToStandardErrorWithoutLineEndAndFail) {
  // Each message once, the mode word in any case; the folder argument's
  // forms and the order of the checks are tested in-process
  // (tests/app/controls/CvCommandLineTest.cpp).
  fs::create_directory(FWork / "empty");
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const TCase cases[] = {
      {{"GMX160"}, "Please provide a directory name"},
      {{"gmx640", "empty", "p"}, "Invalid parameter"},
      {{"GMX160", "missing", "/Q", "1"}, "Invalid parameter: q"},
      {{"GMX160", "missing"}, "Directory not found"},
      {{"Gmx640", "\"empty"}, "Bmp files not found"},
  };
  for (const TCase& c : cases) {
    const TRunResult r = Run(c.Args);
    EXPECT_EQ(r.Err, c.Message) << c.Args.size();
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Status, 1) << c.Message;
  }
}

TEST_F(CliTest, OptionGrammarAcceptsAndRefusesValues) {
  // Against a folder without pictures: accepted pairs let the run reach the
  // file search, a refused one names the value as written. Every key's
  // values are tested in-process (tests/app/controls/CvCommandLineTest.cpp).
  fs::create_directory(FWork / "empty");
  const TRunResult accepted = Run({"GMX160", "empty", "/P", "fitresultinsource", "FC", "00000000ff", "dm",
                                   "Jarvis,Judice&Ninke", "/ed", "+50", "lf", "-90"});
  EXPECT_EQ(accepted.Err, "Bmp files not found");
  EXPECT_EQ(accepted.Status, 1);
  const TRunResult refused = Run({"GMX160", "empty", "ed", "10", "dm", "Sierra Lite"});
  EXPECT_EQ(refused.Err, "Invalid parameter: Sierra Lite");
  EXPECT_EQ(refused.Status, 1);
}

TEST_F(CliTest, ConvertsEveryBmpWhateverTheExtensionsCase) {
  WriteBmp("first.bmp", 8, 8, 0xFFFFFF);
  WriteBmp("Second.BMP", 8, 8, 0x000000);
  WriteBmp("not-a-picture.txt", 8, 8, 0xFFFFFF);
  fs::create_directory(FWork / "folder.bmp");
  const std::vector<std::string> listed = ListedBmps();
  ASSERT_EQ(listed.size(), 3u);  // with the folder, which the program skips
  std::vector<std::string> files;
  for (const std::string& n : listed)
    if (n != "folder.bmp") files.push_back(n);

  const TRunResult r = Run({"GMX160", ".", "dm", "Ordered2x2"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "2 bmp file(s) found. Processing:\r\n(1/2) " + files[0] + "...\b\b\b: OK\r\n(2/2) " + files[1] +
                       "...\b\b\b: OK\r\n");
  const std::vector<uint8_t> first = ReadBytes("first.c");
  const std::vector<uint8_t> second = ReadBytes("Second.c");
  ASSERT_EQ(first.size(), 16128u);
  ASSERT_EQ(second.size(), 16128u);
  // Fit source in result on black: the square picture sits in the middle.
  EXPECT_EQ(first[128], 0x00);
  EXPECT_EQ(first[128 + 100 * 80 + 40], 0x7F);
  EXPECT_EQ(second[128 + 100 * 80 + 40], 0x00);
  EXPECT_FALSE(fs::exists(FWork / "not-a-picture.c"));

  const TRunResult r640 = Run({"gmx640", FWork.string(), "dm", "ordered4x4"});
  EXPECT_EQ(r640.Status, 0);
  EXPECT_EQ(ReadBytes("first.c").size(), 32768u);
  EXPECT_EQ(ReadBytes("Second.c").size(), 32768u);
}

TEST_F(CliTest, OnlyRegularFilesAreConverted) {
  // A pipe named like a picture would block the run for ever if it were read.
  ASSERT_EQ(mkfifo((FWork / "pipe.bmp").c_str(), 0600), 0);
  fs::create_symlink(FWork / "missing.bmp", FWork / "dangling.bmp");
  WriteBmp("real.bmp", 8, 8, 0xFFFFFF);
  fs::create_symlink(FWork / "real.bmp", FWork / "linked.bmp");
  const TRunResult r = Run({"GMX160", ".", "dm", "Ordered2x2"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(0, 34), "2 bmp file(s) found. Processing:\r\n");
  EXPECT_EQ(ReadBytes("real.c").size(), 16128u);
  EXPECT_EQ(ReadBytes("linked.c").size(), 16128u);
}

TEST_F(CliTest, AFileNamedJustDotBmpIsAPictureWithAnEmptyName) {
  WriteBmp(".bmp", 8, 8, 0xFFFFFF);
  const TRunResult r = Run({"GMX160", ".", "dm", "Ordered2x2"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "1 bmp file(s) found. Processing:\r\n(1/1) .bmp...\b\b\b: OK\r\n");
  EXPECT_EQ(ReadBytes(".c").size(), 16128u);
}

TEST_F(CliTest, ATargetWrittenEarlierInTheRunIsNotReplaced) {
  // x.bmp and x.BMP both make x.c: the second is an error, not an overwrite.
  WriteBmp("x.bmp", 8, 8, 0xFFFFFF);
  WriteBmp("x.BMP", 8, 8, 0x000000);
  const std::vector<std::string> files = ListedBmps();
  ASSERT_EQ(files.size(), 2u);
  const TRunResult r = Run({"GMX160", ".", "dm", "Ordered2x2"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "2 bmp file(s) found. Processing:\r\n(1/2) " + files[0] + "...\b\b\b: OK\r\n(2/2) " + files[1] +
                       "...");
  EXPECT_EQ(r.Err, "\r\nFile \"./x.c\" was already written in this run");
  // x.c holds the first picture: white in the middle for x.bmp, black for x.BMP.
  const uint8_t middle = ReadBytes("x.c").at(128 + 100 * 80 + 40);
  EXPECT_EQ(middle, files[0] == "x.bmp" ? 0x7F : 0x00);
}

TEST_F(CliTest, PositionAndFillColourReachTheConversion) {
  WriteBmp("white.bmp", 16, 16, 0xFFFFFF);
  struct TCase {
    std::vector<std::string> Options;
    uint8_t Corner;  // first pixel pair
  };
  const TCase cases[] = {
      {{}, 0x00},                                 // black fill beside the picture
      {{"fc", "FF0000"}, 0x52},                   // bright red pair
      {{"fc", "0000FF", "p", "Centred"}, 0x49},   // bright blue around the unscaled picture
      {{"fc", "FF0000", "/P", "FitResultInSource"}, 0x7F},  // the picture covers the screen
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args{"GMX160", ".", "dm", "Ordered2x2"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TRunResult r = Run(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadBytes("white.c").at(128), c.Corner) << c.Options.size();
  }
}

TEST_F(CliTest, ABrokenFileStopsTheRunAfterTheFilesBeforeIt) {
  WriteBmp("one.bmp", 4, 4, 0xFFFFFF);
  WriteBmp("two.bmp", 4, 4, 0xFFFFFF);
  WriteBmp("three.bmp", 4, 4, 0xFFFFFF);
  const std::vector<std::string> files = ListedBmps();
  ASSERT_EQ(files.size(), 3u);
  std::ofstream(FWork / files[1], std::ios::binary) << "BM but nothing else";
  const auto stem = [](const std::string& AName) { return AName.substr(0, AName.size() - 4); };

  const TRunResult r = Run({"GMX160", ".", "dm", "Ordered2x2"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "3 bmp file(s) found. Processing:\r\n(1/3) " + files[0] + "...\b\b\b: OK\r\n(2/3) " + files[1] +
                       "...");
  ASSERT_GT(r.Err.size(), 2u);
  EXPECT_EQ(r.Err.substr(0, 2), "\r\n");
  EXPECT_EQ(r.Err.find('\n', 2), std::string::npos);
  EXPECT_TRUE(fs::exists(FWork / (stem(files[0]) + ".c")));
  EXPECT_FALSE(fs::exists(FWork / (stem(files[1]) + ".c")));
  EXPECT_FALSE(fs::exists(FWork / (stem(files[2]) + ".c")));
}

// Under a file-size limit, with the kernel's signal for it left at its
// default (ending the program), the save fails in words and leaves nothing.
TEST_F(CliTest, AFileSizeLimitFailsTheSaveInWords) {
  WriteBmp("a.bmp", 8, 8, 0xFFFFFF);
  std::signal(SIGXFSZ, SIG_DFL);
  // 8 blocks are 4 or 8 KB by the shell's unit, below the 16128-byte file.
  const TRunResult r = Run({"GMX160", "."}, "ulimit -f 8 &&");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "\r\nCannot write file \"./a.c\". File too large");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FWork)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.bmp"});
}

#endif  // CV_CHROMAVERT_EXE
