// The folder picker goes through the dialog service, starting in the
// nearest folder that exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/controls/CvDialogService.h"
#include "app/controls/CvSelectFolder.h"

namespace {

// Scripted dialog service that records the start folder and the existing-only flag it is given,
// and returns a preset answer.
class TFolderScript : public ICvDialogService {
public:
  bool SelectColor(QWidget*, const QColor&, QColor&) override { return false; }
  std::string SelectFolder(QWidget*, const std::string& AStartFolder, bool AExistingOnly) override {
    Start = AStartFolder;
    ExistingOnly = AExistingOnly;
    return Answer;
  }
  std::string Start;
  bool ExistingOnly = false;
  std::string Answer;
};

// The start path has two missing levels, so SelectFolder climbs to the temp folder. An empty
// answer means the dialog was cancelled.
TEST(CvDialogService, SelectFolderStartsInTheNearestExistingFolderAndReturnsTheChoice) {
  const std::filesystem::path root = std::filesystem::temp_directory_path();
  TFolderScript script;
  script.Answer = "/chosen";
  SetDialogService(&script);
  EXPECT_EQ(SelectFolder(nullptr, (root / "no-such-folder" / "deeper").string(), true), "/chosen");
  EXPECT_EQ(std::filesystem::path(script.Start), root);
  EXPECT_TRUE(script.ExistingOnly);
  script.Answer.clear();
  EXPECT_EQ(SelectFolder(nullptr, root.string(), false), "");  // cancelled
  EXPECT_FALSE(script.ExistingOnly);
  // Clears the global service so later tests do not call the destroyed script.
  SetDialogService(nullptr);
}

}  // namespace
