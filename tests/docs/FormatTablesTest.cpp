// docs/formats.md tells a newcomer what the program writes and reads. Its
// rows are compared with the writer and reader registries, so that a mode or
// reader added, renamed, moved or dropped fails here, with the rows to add
// or remove, until the document follows; the README's counts of modes per
// platform likewise. Nothing is converted: the files column of the written
// tables comes from the cv_formats tool; the files of each row are saved as
// empty streams to see the names they get beside each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/dests/CvDestEngines.h"
#include "app/sources/CvSourceEngines.h"
#include "core/CvStream.h"
#include "platforms/CvPlatforms.h"
#include "platforms/eastern/CvOpenPlatformElektronikaKR04.h"
#include "platforms/eastern/CvOpenPlatformOkean240.h"
#include "platforms/amiga-atari/CvOpenPlatformAmiga.h"
#include "platforms/amiga-atari/CvOpenPlatformAtariST.h"
#include "platforms/eastern/CvOpenPlatformAgat.h"
#include "platforms/eastern/CvOpenPlatformCorvette.h"
#include "platforms/eastern/CvOpenPlatformDVK.h"
#include "platforms/eastern/CvOpenPlatformIrisha.h"
#include "platforms/eastern/CvOpenPlatformPP01.h"
#include "platforms/eastern/CvOpenPlatformUKNC.h"
#include "platforms/eastern/CvOpenPlatformVector.h"
#include "platforms/msx/CvOpenPlatformMAG.h"
#include "platforms/msx/CvOpenPlatformMSX.h"
#include "platforms/eastern/CvOpenPlatformBK0010.h"
#include "platforms/eastern/CvOpenPlatformElectronikaMS0515.h"
#include "platforms/eastern/CvOpenPlatformLvov.h"
#include "platforms/eastern/CvOpenPlatformPMD85.h"
#include "platforms/eastern/CvOpenPlatformSpecialist.h"
#include "platforms/other/CvOpenPlatformIBM.h"
#include "platforms/other/CvOpenPlatformOric.h"
#include "platforms/other/CvOpenPlatformPlayStation.h"
#include "platforms/other/CvOpenPlatformRiscOS.h"
#include "platforms/other/CvOpenPlatformSAMCoupe.h"
#include "platforms/other/CvOpenPlatformTRSE.h"
#include "platforms/other/CvOpenPlatformSegaMasterSystem.h"
#include "platforms/other/CvOpenPlatformSymbOS.h"
#include "platforms/other/CvOpenPlatformPC8000.h"
#include "platforms/other/CvOpenPlatformSinclairQL.h"
#include "platforms/western/CvOpenPlatformAmstradCPC.h"
#include "platforms/western/CvOpenPlatformBBCMicro.h"
#include "platforms/western/CvOpenPlatformCommodore64.h"
#include "platforms/other/CvOpenPlatformTI99.h"
#include "platforms/western/CvOpenPlatformAppleII.h"
#include "platforms/zx/CvOpenPlatformATMTurbo.h"
#include "platforms/zx/CvOpenPlatformElementZX.h"
#include "platforms/zx/CvOpenPlatformProfi.h"
#include "platforms/zx/CvOpenPlatformScorpionGMX.h"
#include "platforms/zx/CvOpenPlatformTimex.h"
#include "platforms/zx/CvOpenPlatformZXScreens.h"
#include "platforms/zx/CvOpenPlatformZXSnapshot.h"
#include "platforms/zx/CvOpenPlatformZXSpectra.h"
#include "platforms/zx/CvOpenPlatformZXUlaPlus.h"

namespace {

using TRow = std::vector<std::string>;  // the cells of one table row

struct TDocument {
  std::vector<TRow> Written;                      // every row of the written tables
  std::vector<std::string> Files;                 // the files cell of each written row
  std::vector<std::pair<std::string, TRow>> Read;  // heading of its table, row
  std::vector<std::string> Problems;               // what cannot be read as a table row
};

std::string Trim(const std::string& AText) {
  const size_t first = AText.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(' ') - first + 1);
}

// The cells of a table line "| a | b |"; "\|" stands for a bar in a cell.
TRow Cells(const std::string& ALine) {
  TRow cells;
  std::string cell;
  for (size_t i = 1; i < ALine.size(); ++i) {
    if (ALine[i] == '\\' && i + 1 < ALine.size() && ALine[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (ALine[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += ALine[i];
    }
  }
  return cells;
}

std::string Unquote(const std::string& AText) {
  if (AText.size() >= 2 && AText.front() == '`' && AText.back() == '`') return AText.substr(1, AText.size() - 2);
  return AText;
}

// The table rows under "## Written" and "## Read", without the heading and
// separator lines of each table.
TDocument ReadDocument() {
  std::ifstream in(CV_FORMATS_DOC);
  TDocument document;
  if (!in) {
    document.Problems.push_back("cannot open " + std::string(CV_FORMATS_DOC));
    return document;
  }
  enum { None, Written, Read } part = None;
  std::string heading, line;
  bool tableHead = false;  // the next table line is a table's heading
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      part = line == "## Written" ? Written : line == "## Read" ? Read : None;
      heading.clear();
    } else if (line.rfind("### ", 0) == 0) {
      heading = line.substr(4);
    }
    if (line.empty() || line[0] != '|') {
      tableHead = true;
      continue;
    }
    const bool head = tableHead;
    tableHead = false;
    if (head || line.rfind("| ---", 0) == 0 || part == None) continue;
    const TRow cells = Cells(line);
    if (part == Written && cells.size() == 3) {
      document.Written.push_back({cells[0], cells[1]});
      document.Files.push_back(cells[2]);
    } else if (part == Read && cells.size() == 2) {
      document.Read.push_back({heading, {Unquote(cells[1])}});
    } else {
      document.Problems.push_back("not a row of " + std::to_string(part == Written ? 3 : 2) + " cells: " + line);
    }
  }
  return document;
}

std::string Describe(const TRow& ARow) {
  std::string text = "|";
  for (const std::string& cell : ARow) text += " " + cell + " |";
  return text;
}

// What turns AActual into AExpected: rows to add, rows to remove, or, when
// both hold the same rows, the order to give them. Empty when they agree.
std::string Difference(const std::vector<TRow>& AExpected, const std::vector<TRow>& AActual,
                       const std::string& AWhere) {
  if (AExpected == AActual) return {};
  std::map<TRow, int> count;
  for (const TRow& row : AExpected) ++count[row];
  for (const TRow& row : AActual) --count[row];
  std::string add, remove;
  for (const TRow& row : AExpected)
    if (count[row] > 0) {
      add += "  " + Describe(row) + "\n";
      --count[row];
    }
  for (const TRow& row : AActual)
    if (count[row] < 0) {
      remove += "  " + Describe(row) + "\n";
      ++count[row];
    }
  if (add.empty() && remove.empty()) {
    const auto [expected, actual] = std::mismatch(AExpected.begin(), AExpected.end(), AActual.begin());
    return AWhere + ": the rows follow the order of registration; row " +
           std::to_string(expected - AExpected.begin() + 1) + " is " + Describe(*expected) + ", not " +
           Describe(*actual) + "\n";
  }
  return AWhere + ":\n" + (add.empty() ? "" : " add rows for\n" + add) +
         (remove.empty() ? "" : " remove the rows of\n" + remove);
}

// The reader families in the order the program's start-up registers them
// (the ZX Spectrum family by its units, one table per machine), each under
// the heading of its table in the document.
struct TFamily {
  const char* Heading;
  void (*Register)();
};
const TFamily Families[] = {
    {"ZX Spectrum screens", CvOpenPlatformZxSpectrumScreens::RegisterZxSpectrumSourceEngines},
    {"Scorpion GMX", CvOpenPlatformScorpionGMX::RegisterScorpionGMXSourceEngines},
    {"ZX Spectrum tapes, snapshots and recordings",
     CvOpenPlatformZxSpectrumSnapshot::RegisterZxSpectrumSnapshotSourceEngines},
    {"Timex", CvOpenPlatformTimex::RegisterTimexSourceEngines},
    {"ElementZX", CvOpenPlatformElementZX::RegisterElementZXSourceEngines},
    {"ZX Spectrum Spectra", CvOpenPlatformZXSpectra::RegisterSpectraSourceEngines},
    {"Profi", CvOpenPlatformProfi::RegisterProfiSourceEngines},
    {"ZX Spectrum ULAplus", CvOpenPlatformZxSpectrumUlaPlus::RegisterZxSpectrumUlaPlusSourceEngines},
    {"ATM Turbo", CvOpenPlatformATMTurbo::RegisterATMTurboSourceEngines},
    {"Amiga", CvOpenPlatformAmiga::RegisterAmigaSourceEngines},
    {"Atari ST, STE, TT and Falcon", CvOpenPlatformAtariST::RegisterAtariSTSourceEngines},
    {"MAG", RegisterMAGSourceEngines},
    {"MSX", RegisterMSXSourceEngines},
    {"Commodore 64", CvOpenPlatformCommodore64::RegisterCommodore64SourceEngines},
    {"BBC Micro", CvOpenPlatformBBCMicro::RegisterBBCMicroSourceEngines},
    {"Amstrad CPC", CvOpenPlatformAmstradCPC::RegisterAmstradCPCSourceEngines},
    {"Apple II", RegisterAppleIISourceEngines},
    {"TRSE", RegisterTRSESourceEngines},
    {"RISC OS", RegisterRiscOSSourceEngines},
    {"Oric", RegisterOricSourceEngines},
    {"TI-99/4A", RegisterTI99SourceEngines},
    {"PlayStation", RegisterPlayStationSourceEngines},
    {"SAM Coupé", RegisterSAMCoupeSourceEngines},
    {"Sinclair QL", RegisterSinclairQLSourceEngines},
    {"PC8000", RegisterPC8000SourceEngines},
    {"Sega Master System", RegisterSegaMasterSystemSourceEngines},
    {"IBM", RegisterIBMSourceEngines},
    {"SymbOS", RegisterSymbOSSourceEngines},
    {"Corvette", RegisterCorvetteSourceEngines},
    {"DVK KCGD", RegisterDvkSourceEngines},
    {"Elektronika MC 0515", RegisterElectronikaMS0515SourceEngines},
    {"Agat", CvOpenPlatformAgat::RegisterAgatSourceEngines},
    {"PP01", RegisterPP01SourceEngines},
    {"Irisha", RegisterIrishaSourceEngines},
    {"BK-0011", RegisterBK0010SourceEngines},
    {"Elektronika KR-04", RegisterElektronikaKR04SourceEngines},
    {"Okean-240", RegisterOkean240SourceEngines},
    {"Vector-06C", RegisterVectorSourceEngines},
    {"PMD 85", RegisterPMD85SourceEngines},
    {"Specialist", RegisterSpecialistSourceEngines},
    {"Lvov", RegisterLvovSourceEngines},
    {"UKNC", RegisterUKNCSourceEngines},
};

std::vector<std::string> RegisteredSince(size_t AFirst) {
  std::vector<std::string> names;
  for (size_t i = AFirst; i < SourceEngineRegistry().size(); ++i) names.push_back(SourceEngineRegistry()[i].ClassName);
  return names;
}

}  // namespace

TEST(FormatTables, DocumentIsReadable) {
  const TDocument document = ReadDocument();
  EXPECT_TRUE(document.Problems.empty()) << ::testing::PrintToString(document.Problems);
  EXPECT_FALSE(document.Written.empty());
  EXPECT_FALSE(document.Read.empty());
}

TEST(FormatTables, WrittenTablesListEveryModeInRegistrationOrder) {
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  std::vector<TRow> registered;
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const TCvDestSubTypes& modes = *EngineList().GetSubTypes(p);
    for (int32_t m = 0; m < modes.Count(); ++m) registered.push_back({EngineList().Platforms(p), modes.Strings(m)});
  }
  EngineList().Clear();
  const std::string difference =
      Difference(registered, ReadDocument().Written, "docs/formats.md, written tables (Platform | Mode | Files)");
  EXPECT_TRUE(difference.empty()) << difference;
}

TEST(FormatTables, ReadmeCountsTheModesOfEveryPlatform) {
  std::ifstream in(CV_README);
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(readme.empty()) << CV_README;
  InitializeDestEngines();
  RegisterPlatformDestEngines();
  for (int32_t p = 0; p < EngineList().Count(); ++p) {
    const int32_t count = EngineList().GetSubTypes(p)->Count();
    const std::string line =
        "**" + EngineList().Platforms(p) + "**: " + std::to_string(count) + (count == 1 ? " mode" : " modes");
    EXPECT_NE(readme.find(line), std::string::npos) << "README.md, \"What it writes and reads\": say \"" << line << "\"";
  }
  EngineList().Clear();
}

TEST(FormatTables, ReadTablesListEveryReaderUnderItsFamily) {
  std::map<std::string, std::vector<TRow>> listed;
  std::vector<TRow> outside;
  for (const auto& [heading, row] : ReadDocument().Read) {
    const bool known = std::any_of(std::begin(Families), std::end(Families),
                                   [&](const TFamily& AFamily) { return heading == AFamily.Heading; });
    (known ? listed[heading] : outside).push_back(row);
  }
  EXPECT_TRUE(outside.empty()) << "docs/formats.md lists readers outside the tables of the families ("
                               << ::testing::PrintToString(outside) << ")";

  std::vector<std::string> byFamily;
  for (const TFamily& family : Families) {
    const size_t first = SourceEngineRegistry().size();
    family.Register();
    std::vector<TRow> registered;
    for (const std::string& name : RegisteredSince(first)) {
      registered.push_back({name});
      byFamily.push_back(name);
    }
    const std::string difference = Difference(registered, listed[family.Heading],
                                              "docs/formats.md, read table \"### " + std::string(family.Heading) +
                                                  "\" (Files | Reader)");
    EXPECT_TRUE(difference.empty()) << difference;
  }
  // The families above are the program's, in its order: a family added to
  // the start-up needs its table (and its line above).
  const size_t first = SourceEngineRegistry().size();
  RegisterPlatformSourceEngines();
  EXPECT_EQ(RegisteredSince(first), byFamily) << "the program's start-up registers readers of a family this test "
                                                 "does not know: add the family to Families and its table to "
                                                 "docs/formats.md";
}

// Every file a mode writes with its companions ("`.sc5` + `.s15`") saved as
// "pic" plus the main file's extension: each companion lands beside it as
// "pic" plus its own extension, whether the main extension has one part or
// two ("`.odd.ss4` + `.eve.ss4`").
TEST(FormatTables, CompanionFilesAreSavedUnderTheMainFilesStem) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("cv_docs_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  int32_t withCompanions = 0;
  for (const std::string& cell : ReadDocument().Files) {
    std::string group;
    for (size_t i = 0; i <= cell.size(); ++i) {
      if (i < cell.size() && cell[i] != ',' && cell[i] != ';') {
        group += cell[i];
        continue;
      }
      std::vector<std::string> extensions;  // the quoted ".ext" of the group, main file first
      for (size_t open = group.find("`."); open != std::string::npos; open = group.find("`.", open + 1)) {
        const size_t close = group.find('`', open + 1);
        if (close == std::string::npos) break;
        extensions.push_back(group.substr(open + 2, close - open - 2));
        open = close;
      }
      group.clear();
      if (extensions.empty()) continue;
      TCvStream main(extensions[0]);
      for (size_t k = 1; k < extensions.size(); ++k) main.AddNewSubStream(extensions[k], 1);
      withCompanions += extensions.size() > 1 ? 1 : 0;
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      SaveStreamTree(main, folder / ("pic." + extensions[0]), false);
      for (const std::string& extension : extensions)
        EXPECT_TRUE(std::filesystem::exists(folder / ("pic." + extension))) << cell << ": pic." << extension;
      EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(folder), {})), extensions.size()) << cell;
    }
  }
  std::filesystem::remove_all(folder);
  EXPECT_GT(withCompanions, 0);
}
