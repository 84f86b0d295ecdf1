// What the command-line mode reads from its arguments before it converts:
// the option grammar and the folder argument, in-process. The program's own
// runs (streams, exit status, the files written) are checked in
// tests/platforms/zx/CliCommandLineTest.cpp.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/CvCommandLine.h"

namespace {

namespace fs = std::filesystem;

// The message a run with AArgs ends with before it converts, or "" when it
// reaches the files.
std::string Outcome(const std::vector<std::string>& AArgs) {
  try {
    CheckCommandLine(AArgs);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A temporary folder holding "empty" (no pictures) and "full" (one BMP
// file), the current folder while a test runs.
class CvCommandLine : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    FRoot = fs::path(FTemp.path().toStdString());
    fs::create_directory(FRoot / "empty");
    fs::create_directory(FRoot / "full");
    std::ofstream(FRoot / "full" / "a.BMP") << "BM";
    FSaved = fs::current_path();
    fs::current_path(FRoot);
  }
  void TearDown() override { fs::current_path(FSaved); }

  QTemporaryDir FTemp;
  fs::path FRoot, FSaved;
};

}  // namespace

TEST_F(CvCommandLine, OptionGrammarAcceptsAndRefusesValues) {
  // An accepted pair lets the run reach the files, a refused one names the
  // value as written.
  struct TCase {
    std::string Key;
    std::string Value;
    bool Accepted;
  };
  const TCase cases[] = {
      {"p", "FitSourceInResult", true},
      {"/P", "FitResultInSource", true},
      {"p", "fitresultinsource", true},
      {"P", "STRETCHED", true},
      {"p", "Centred", true},
      {"p", "Fit result in source", false},
      {"p", "Centered", false},
      {"p", "", false},
      {"fc", "FF0000", true},
      {"fc", "ffffff", true},
      {"fc", "0", true},
      {"FC", "00000000ff", true},
      {"fc", "0xFF", false},
      {"fc", "1000000", false},
      {"fc", "-1", false},
      {"fc", "$FF", false},
      {"fc", "", false},
      {"dm", "None", true},
      {"dm", "Floyd-Steinberg", true},
      {"dm", "Jarvis,Judice&Ninke", true},
      {"dm", "two-rowsierra", true},
      {"dm", "SierraLite", true},
      {"dm", "Ordered16x16", true},
      {"dm", "Sierra Lite", false},
      {"dm", "Floyd", false},
      {"dm", "1", false},
      {"ed", "0", true},
      {"ed", "100", true},
      {"/ed", "+50", true},
      {"ed", "101", false},
      {"ed", "-1", false},
      {"ed", "5x", false},
      {"ed", "", false},
      {"lf", "90", true},
      {"lf", "-90", true},
      {"lf", "-91", false},
      {"lf", "91", false},
      {"lf", "1.5", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Outcome({"chromavert", "GMX160", "full", "ed", "10", c.Key, c.Value}),
              c.Accepted ? "" : "Invalid parameter: " + c.Value)
        << c.Key << " " << c.Value;
}

TEST_F(CvCommandLine, ArgumentsAreReadInTheirOrder) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const TCase cases[] = {
      {{"GMX160"}, "Please provide a directory name"},
      // Nothing left of the folder is no folder, never the root.
      {{"GMX160", ""}, "Please provide a directory name"},
      {{"GMX160", "   "}, "Please provide a directory name"},
      {{"GMX640", "\"\""}, "Please provide a directory name"},
      {{"GMX640", "\" \""}, "Please provide a directory name"},
      {{"GMX640", "empty", "p"}, "Invalid parameter"},
      {{"GMX640", "missing", "p"}, "Invalid parameter"},  // options are read before the folder
      {{"GMX160", "missing", "/Q", "1"}, "Invalid parameter: q"},
      {{"GMX160", "missing", "dm", "None", "/ED"}, "Invalid parameter"},
      {{"GMX160", "missing"}, "Directory not found"},
      {{"GMX160", "empty"}, "Bmp files not found"},
      {{"GMX640", "\"empty"}, "Bmp files not found"},
      {{"GMX640", "\"empty\""}, "Bmp files not found"},
      {{"GMX640", "  empty/ "}, "Bmp files not found"},
      {{"GMX640", "\" full \""}, ""},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args{"chromavert"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    EXPECT_EQ(Outcome(args), c.Message) << c.Args.size() << " " << c.Args.back();
  }
}
