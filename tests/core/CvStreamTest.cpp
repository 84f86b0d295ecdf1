#include "core/CvStream.h"

#include "core/CvExceptions.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> StreamContent(const TCvStream& AStream) {
  return std::vector<uint8_t>(AStream.Memory(), AStream.Memory() + AStream.Size());
}

std::vector<uint8_t> FileBytes(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "cvstreamXXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }

private:
  fs::path FPath;
};

}  // namespace

TEST(TCvStreamList, AddMakesZeroOrFilledStreamsAtPositionZero) {
  TCvStreamList list;
  EXPECT_EQ(list.Count(), 0);
  TCvStream* pal = list.Add("pal", 0);
  TCvStream* scr = list.Add("scr", 6912);
  TCvStream* img = list.AddFilled("img", 4, 0xFF);
  TCvStream* neg = list.Add("Bin", -5);

  EXPECT_EQ(pal->Size(), 0);
  EXPECT_EQ(StreamContent(*scr), std::vector<uint8_t>(6912, 0));
  EXPECT_EQ(scr->Position(), 0);
  EXPECT_EQ(StreamContent(*img), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(img->Position(), 0);
  EXPECT_EQ(neg->Size(), 0);

  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetStream(1), scr);
  EXPECT_EQ(list.GetExtension(0), "pal");
  EXPECT_EQ(list.GetExtension(3), "Bin");  // exactly as given

  auto own = std::make_unique<TCvStream>("prg");
  TCvStream* ownRaw = own.get();
  EXPECT_EQ(list.AddStream(std::move(own)), 4);
  EXPECT_EQ(list.GetStream(4), ownRaw);
}

TEST(TCvStreamList, IndexesOutsideTheListRaiseInternalError) {
  TCvStreamList list;
  TCvStream* stream = list.Add("scr", 1);
  for (int32_t index : {-1, 1, 1000}) {
    EXPECT_THROW(list.GetStream(index), Exception) << index;
    EXPECT_THROW(list.GetExtension(index), Exception) << index;
  }
  EXPECT_EQ(stream->SubStreamCount(), 0);
  EXPECT_EQ(stream->SubStreams(), nullptr);
  EXPECT_THROW(stream->GetSubStream(0), Exception);
  stream->AddNewSubStream("pal", 2);
  EXPECT_THROW(stream->GetSubStream(1), Exception);
  EXPECT_THROW(stream->GetSubStream(-1), Exception);
}

TEST(TCvStream, ReadsWritesAndSeeksLikeAMemoryStream) {
  TCvStream stream("bin");
  const uint8_t abc[] = {1, 2, 3};
  EXPECT_EQ(stream.Write(abc, 3), 3);
  EXPECT_EQ(stream.Position(), 3);

  // Writing past the end fills the gap with zeros.
  EXPECT_EQ(stream.Seek(2, TSeekOrigin::soCurrent), 5);
  EXPECT_EQ(stream.Write(abc, 2), 2);
  EXPECT_EQ(StreamContent(stream), (std::vector<uint8_t>{1, 2, 3, 0, 0, 1, 2}));

  uint8_t buffer[8] = {};
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::soEnd), 4);
  EXPECT_EQ(stream.Read(buffer, 8), 3);  // only what is there
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(buffer[2], 2);
  EXPECT_EQ(stream.Read(buffer, 8), 0);

  // Positions outside the bytes move nothing.
  stream.SetPosition(-2);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  EXPECT_EQ(stream.Write(abc, 1), 0);
  EXPECT_EQ(stream.Size(), 7);

  stream.SetPosition(6);
  stream.SetSize(2);  // shrinking pulls the position back to the end
  EXPECT_EQ(stream.Position(), 2);
  stream.SetSize(4);
  EXPECT_EQ(StreamContent(stream), (std::vector<uint8_t>{1, 2, 0, 0}));
  stream.Memory()[3] = 9;
  EXPECT_EQ(stream.Seek(3, TSeekOrigin::soBeginning), 3);
  EXPECT_EQ(stream.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 9);
}

namespace {

// Stores its final name in its first bytes and saves under an upper-case name,
// as formats with a file name in their header do.
class NamedStream : public TCvStream {
public:
  using TCvStream::TCvStream;
  void AdjustFileName(std::string& AFileName) override {
    Calls += "adjust(" + AFileName + ")";
    for (char& c : AFileName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  void SetFileName(const std::string& AFileName) override {
    Calls += "set(" + AFileName + ")";
    SetSize(static_cast<int64_t>(AFileName.size()));
    std::memcpy(Memory(), AFileName.data(), AFileName.size());
  }
  std::string Calls;
};

}  // namespace

TEST(SaveStreamTree, WritesTheStreamAndItsSubStreamsBesideIt) {
  TempFolder folder;
  TCvStreamList list;
  TCvStream* scr = list.AddFilled("scr", 3, 7);
  TCvStream* pal = scr->AddNewSubStream("pal", 2);
  pal->Memory()[1] = 5;
  auto named = std::make_unique<NamedStream>("hdr");
  NamedStream* hdr = named.get();
  scr->AddSubStream(std::move(named));
  pal->AddNewSubStream("x", 0);  // a sub-stream of a sub-stream

  // An older, longer file of the same name is replaced, not overwritten in part.
  std::ofstream(folder.Path() / "pic.scr") << "much longer old content";

  SaveStreamTree(*scr, folder.Path() / "pic.scr");

  EXPECT_EQ(FileBytes(folder.Path() / "pic.scr"), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(FileBytes(folder.Path() / "pic.pal"), (std::vector<uint8_t>{0, 5}));
  EXPECT_TRUE(fs::exists(folder.Path() / "pic.x"));
  EXPECT_EQ(fs::file_size(folder.Path() / "pic.x"), 0u);
  // The stream saw its name without folder, then its adjusted name, and the
  // header it wrote from that name is in the file.
  EXPECT_EQ(hdr->Calls, "adjust(pic.hdr)set(PIC.HDR)");
  std::string header = "PIC.HDR";
  EXPECT_EQ(FileBytes(folder.Path() / "PIC.HDR"), std::vector<uint8_t>(header.begin(), header.end()));
}

TEST(SaveStreamTree, SubStreamsFollowTheAdjustedName) {
  TempFolder folder;
  NamedStream main("scr");
  main.AddNewSubStream("pal", 1);
  SaveStreamTree(main, folder.Path() / "shot.scr");
  EXPECT_TRUE(fs::exists(folder.Path() / "SHOT.SCR"));
  EXPECT_TRUE(fs::exists(folder.Path() / "SHOT.pal"));
}

TEST(SaveStreamTree, AnUnwritablePathRaises) {
  TempFolder folder;
  TCvStream stream("scr");
  try {
    SaveStreamTree(stream, folder.Path() / "missing" / "pic.scr");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Cannot create file"), std::string::npos) << e.Message();
  }
}

namespace {

std::vector<std::string> FolderNames(const fs::path& AFolder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(AFolder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Lowers this process's file-size limit for as long as it lives; writes past
// it fail with EFBIG instead of raising SIGXFSZ. Works for root too, where
// folder permissions would not refuse anything.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

}  // namespace

TEST(SaveStreamTree, CompanionsReplaceTheMainFilesWholeExtension) {
  struct TCase {
    const char* Main;
    const char* Sub;
    const char* SavedAs;
    const char* Expected;
  };
  const TCase cases[] = {
      {"scr", "pal", "pic.scr", "pic.pal"},
      {"scr", "pal", "my.pic.scr", "my.pic.pal"},
      {"odd.ss4", "eve.ss4", "pic.odd.ss4", "pic.eve.ss4"},
      {"odd.ss4", "eve.ss4", "PIC.ODD.SS4", "PIC.eve.ss4"},
      // A name not ending in the two-part extension loses only its last part.
      {"odd.ss4", "eve.ss4", "pic.bin", "pic.eve.ss4"},
  };
  for (const TCase& c : cases) {
    TempFolder folder;
    TCvStream main(c.Main);
    main.AddNewSubStream(c.Sub, 1);
    SaveStreamTree(main, folder.Path() / c.SavedAs, false);
    std::vector<std::string> expected{c.Expected, c.SavedAs};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(folder.Path()), expected) << c.SavedAs;
  }
}

TEST(SaveStreamTree, WithoutAdjustingEveryNameStaysAsGiven) {
  TempFolder folder;
  NamedStream main("scr");
  auto named = std::make_unique<NamedStream>("hdr");
  NamedStream* hdr = named.get();
  main.AddSubStream(std::move(named));
  SaveStreamTree(main, folder.Path() / "shot.scr", false);
  EXPECT_EQ(main.Calls, "set(shot.scr)");
  EXPECT_EQ(hdr->Calls, "set(shot.hdr)");
  EXPECT_EQ(FolderNames(folder.Path()).size(), 2u);
  EXPECT_TRUE(fs::exists(folder.Path() / "shot.scr"));
  EXPECT_TRUE(fs::exists(folder.Path() / "shot.hdr"));
}


TEST(SaveStreamTree, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  TempFolder folder;
  const fs::path target = folder.Path() / "pic.scr";
  std::ofstream(target) << "old content";
  TCvStream stream("scr");
  stream.SetSize(64 * 1024);
  std::string message;
  {
    TFileSizeLimit limit(4096);
    try {
      SaveStreamTree(stream, target);
    } catch (const Exception& e) {
      message = e.Message();
    }
  }
  EXPECT_EQ(message, "Cannot write file \"" + target.string() + "\". " + std::strerror(EFBIG));
  EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pic.scr"});
  // Within the limit the same save goes through.
  stream.SetSize(100);
  SaveStreamTree(stream, target);
  EXPECT_EQ(FileBytes(target), std::vector<uint8_t>(100, 0));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pic.scr"});
}

TEST(SaveStreamTree, ALinkAtTheTargetIsReplacedNotFollowed) {
  TempFolder folder;
  const fs::path elsewhere = folder.Path() / "elsewhere.txt";
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, folder.Path() / "pic.scr");
  TCvStreamList list;
  SaveStreamTree(*list.AddFilled("scr", 3, 9), folder.Path() / "pic.scr");
  EXPECT_FALSE(fs::is_symlink(folder.Path() / "pic.scr"));
  EXPECT_EQ(FileBytes(folder.Path() / "pic.scr"), (std::vector<uint8_t>{9, 9, 9}));
  EXPECT_EQ(FileBytes(elsewhere), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST(SaveStreamTree, ANameAtTheLengthLimitSaves) {
  TempFolder folder;
  const std::string name = std::string(251, 'n') + ".scr";
  TCvStreamList list;
  SaveStreamTree(*list.AddFilled("scr", 2, 1), folder.Path() / name);
  EXPECT_EQ(FileBytes(folder.Path() / name), (std::vector<uint8_t>{1, 1}));
}

TEST(SaveStreamTree, AReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  const fs::path target = folder.Path() / "pic.scr";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TCvStream stream("scr");
  SaveStreamTree(stream, target);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

namespace {

std::vector<uint8_t> Text(const std::string& AText) { return std::vector<uint8_t>(AText.begin(), AText.end()); }

// Permission bits stop no one running as root (as the tests do in CI): there
// the saves whose outcome hangs on them run as this user instead.
constexpr uid_t OrdinaryUser = 65534;

// A file or folder the saving user owns: the ordinary user's under root.
void OwnedBySaver(const fs::path& APath) {
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(APath.c_str(), OrdinaryUser, OrdinaryUser), 0) << APath;
  }
}

// Runs AAction in a child process, as the ordinary user under root, and
// returns the message of what it raised ("" when nothing).
std::string RunAsSaver(const std::function<void()>& AAction) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(OrdinaryUser) != 0 || ::setuid(OrdinaryUser) != 0))
      ::_exit(2);
    std::string message;
    try {
      AAction();
    } catch (const Exception& e) {
      message = e.Message();
    } catch (...) {
      message = "an exception of another kind";
    }
    const ssize_t written = ::write(pipeEnds[1], message.data(), message.size());
    ::_exit(written == ssize_t(message.size()) ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  std::string message;
  char buffer[512];
  ssize_t count;
  while ((count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) message.append(buffer, size_t(count));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return message;
}

void WriteText(const fs::path& APath, const std::string& AText) { std::ofstream(APath, std::ios::binary) << AText; }

}  // namespace

TEST(SaveStreamTree, AReadOnlyFileIsRefusedAndKept) {
  TempFolder folder;
  OwnedBySaver(folder.Path());
  const fs::path target = folder.Path() / "pic.scr";
  WriteText(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  OwnedBySaver(target);
  TCvStreamList list;
  TCvStream& stream = *list.AddFilled("scr", 3, 9);
  const std::string message = RunAsSaver([&] { SaveStreamTree(stream, target); });
  EXPECT_EQ(message, "Cannot create file \"" + target.string() + "\". " + std::strerror(EACCES));
  EXPECT_EQ(FileBytes(target), Text("old"));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pic.scr"});
}

// A folder that takes no new file still lets its files be written: they are
// written in place, and a companion that would be new stops the save before
// any file changes.
TEST(SaveStreamTree, FilesOfAReadOnlyFolderAreWrittenInPlace) {
  TempFolder folder;
  const fs::path scr = folder.Path() / "pic.scr";
  const fs::path pal = folder.Path() / "pic.pal";
  WriteText(scr, "much longer old content");
  WriteText(pal, "old");
  OwnedBySaver(scr);
  OwnedBySaver(pal);
  OwnedBySaver(folder.Path());
  struct stat before{};
  ASSERT_EQ(::stat(scr.c_str(), &before), 0);
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  TCvStreamList list;
  TCvStream& stream = *list.AddFilled("scr", 3, 7);
  stream.AddNewSubStream("pal", 2);
  EXPECT_EQ(RunAsSaver([&] { SaveStreamTree(stream, scr); }), "");
  EXPECT_EQ(FileBytes(scr), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(FileBytes(pal), (std::vector<uint8_t>{0, 0}));
  struct stat after{};
  ::stat(scr.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pic.pal", "pic.scr"}));

  stream.AddNewSubStream("mc", 1)->Memory()[0] = 1;
  const fs::path mc = folder.Path() / "pic.mc";
  stream.Memory()[0] = 8;
  EXPECT_EQ(RunAsSaver([&] { SaveStreamTree(stream, scr); }),
            "Cannot create file \"" + mc.string() + "\". " + std::strerror(EACCES));
  EXPECT_EQ(FileBytes(scr), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pic.pal", "pic.scr"}));
  fs::permissions(folder.Path(), fs::perms::owner_all);
}

// A companion that fails after others were written: the new files go, every
// old one stays as it was, nothing hidden is left.
TEST(SaveStreamTree, AFailedCompanionUndoesTheWholeSave) {
  struct TCase {
    const char* Name;
    const char* Failing;    // extension of the companion that fails
    bool FailingIsFolder;   // a folder of its name, else too large for the limit
    std::string Message;
  };
  const TCase cases[] = {
      {"too large", "big", false, std::string("Cannot write file \"{}\". ") + std::strerror(EFBIG)},
      {"a folder in the way", "mc", true, std::string("Cannot replace file \"{}\". ") + std::strerror(EISDIR)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    // pic.scr is old, pic.pal new, the failing companion last.
    WriteText(folder.Path() / "pic.scr", "old scr");
    const fs::path failing = folder.Path() / (std::string("pic.") + c.Failing);
    if (c.FailingIsFolder) fs::create_directory(failing);
    TCvStreamList list;
    TCvStream& stream = *list.AddFilled("scr", 3, 7);
    stream.AddNewSubStream("pal", 2);
    stream.AddNewSubStream(c.Failing, c.FailingIsFolder ? 1 : 64 * 1024);
    const std::vector<std::string> before = FolderNames(folder.Path());
    std::string message;
    {
      TFileSizeLimit limit(4096);
      try {
        SaveStreamTree(stream, folder.Path() / "pic.scr");
      } catch (const Exception& e) {
        message = e.Message();
      }
    }
    std::string expected = c.Message;
    expected.replace(expected.find("{}"), 2, failing.string());
    EXPECT_EQ(message, expected);
    EXPECT_EQ(FolderNames(folder.Path()), before);
    EXPECT_EQ(FileBytes(folder.Path() / "pic.scr"), Text("old scr"));
  }
}

// Files of a read-only folder are written in place, each over the last: a
// companion that fails after them puts back the old bytes of every one.
TEST(SaveStreamTree, AFailedCompanionRestoresTheFilesWrittenInPlace) {
  TempFolder folder;
  const fs::path scr = folder.Path() / "pic.scr";
  const fs::path big = folder.Path() / "pic.big";
  WriteText(scr, "much longer old content");
  WriteText(big, "old big");
  OwnedBySaver(scr);
  OwnedBySaver(big);
  OwnedBySaver(folder.Path());
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  TCvStreamList list;
  TCvStream& stream = *list.AddFilled("scr", 3, 7);
  stream.AddNewSubStream("big", 64 * 1024);
  std::string message;
  {
    TFileSizeLimit limit(4096);
    message = RunAsSaver([&] { SaveStreamTree(stream, scr); });
  }
  fs::permissions(folder.Path(), fs::perms::owner_all);
  EXPECT_EQ(message, "Cannot write file \"" + big.string() + "\". " + std::strerror(EFBIG));
  EXPECT_EQ(FileBytes(scr), Text("much longer old content"));
  EXPECT_EQ(FileBytes(big), Text("old big"));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pic.big", "pic.scr"}));
}

// Old files replaced by a save of several keep no second name behind: the
// folder holds the saved files alone, each under its one name.
TEST(SaveStreamTree, ASaveOfSeveralFilesLeavesNoBackupBehind) {
  TempFolder folder;
  for (const char* name : {"pic.scr", "pic.pal", "pic.mc"}) WriteText(folder.Path() / name, "old");
  TCvStreamList list;
  TCvStream& stream = *list.AddFilled("scr", 3, 7);
  stream.AddNewSubStream("pal", 2);
  stream.AddNewSubStream("mc", 1);
  SaveStreamTree(stream, folder.Path() / "pic.scr");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pic.mc", "pic.pal", "pic.scr"}));
  for (const char* name : {"pic.scr", "pic.pal", "pic.mc"}) {
    struct stat saved{};
    ASSERT_EQ(::stat((folder.Path() / name).c_str(), &saved), 0) << name;
    EXPECT_EQ(saved.st_nlink, 1u) << name;
  }
  EXPECT_EQ(FileBytes(folder.Path() / "pic.scr"), (std::vector<uint8_t>{7, 7, 7}));
}

TEST(SaveStreamTree, AReplacedFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user's to replace";
  TempFolder folder;
  const fs::path target = folder.Path() / "pic.scr";
  WriteText(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  TCvStreamList list;
  SaveStreamTree(*list.AddFilled("scr", 2, 1), target);
  struct stat after{};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 4322u);
  EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{1, 1}));
}
