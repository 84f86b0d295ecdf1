/*
 * Keeps the palette library as shared pointers and tells its registered clients after each add,
 * replace or purge. Loading a folder files each palette singly, so clients hear once per file, and
 * then sorts without telling them. A single global instance is made and filled by a counted
 * start-up and dropped at the last shut-down.
 */
#include "app/controls/CvPaletteLibrary.h"

#include <system_error>

#include "app/dests/CvDestEngines.h"
#include "core/CvExceptions.h"

TCvPaletteList::~TCvPaletteList() {
  // Last to first, as every owning list of the program.
  while (!FItems.empty()) FItems.pop_back();
}

const std::shared_ptr<TCvPalette256>& TCvPaletteList::GetItem(int32_t AIndex) const {
  // Negative or too large indices raise instead of reading past the vector.
  if (AIndex < 0 || AIndex >= Count()) RaiseInternalError();
  return FItems[size_t(AIndex)];
}

void TCvPaletteList::LoadFolder(const std::filesystem::path& AFolder) {
  std::error_code error;
  std::filesystem::directory_iterator it(AFolder, error);
  // An error opening or advancing the iterator ends the loop without raising, so a missing folder
  // loads nothing.
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    // A failed kind test counts as no directory; loading the entry is then tried and its failure
    // caught.
    if (it->is_directory(kindError)) continue;
    try {
      LoadFromFile(it->path());
    } catch (const std::exception&) {
      // Anything that is no palette is simply not offered.
    }
  }
  // Sorting comes after the per-file notifications, so clients listed the files in load order
  // until the next change.
  SortByName();
}

std::shared_ptr<TCvPalette256> TCvPaletteList::LoadFromFile(const std::filesystem::path& AFileName) {
  // The palette is loaded before FItems is touched, so a raising load leaves the list unchanged.
  auto palette = std::make_shared<TCvPalette256>();
  palette->LoadFromFile(AFileName);
  AddOrReplace(palette);
  return palette;
}

void TCvPaletteList::AddOrReplace(std::shared_ptr<TCvPalette256> APalette) {
  if (!APalette) RaiseInternalError();
  bool replaced = false;
  for (auto& item : FItems) {
    // Both file name and name must match, letter case ignored; the same file under another name is
    // appended.
    if (CompareTextIgnoringCase(item->FileName(), APalette->FileName()) == 0 &&
        CompareTextIgnoringCase(item->Name(), APalette->Name()) == 0) {
      // The replacement keeps the entry's place; lists holding the old palette keep it alive.
      item = std::move(APalette);
      replaced = true;
      break;
    }
  }
  if (!replaced) FItems.push_back(std::move(APalette));
  Changed();
}

void TCvPaletteList::PurgeAuto() {
  // Counting down, from size-1 to 0, means an erase never shifts an entry not yet visited.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i]->Auto()) FItems.erase(FItems.begin() + ptrdiff_t(i));
  Changed();
}

void TCvPaletteList::SortByName() {
  // Bubble sort: each pass one entry shorter, stop after a pass without exchange.
  for (size_t last = FItems.size(); last > 1; --last) {
    bool exchanged = false;
    for (size_t i = 0; i + 1 < last; ++i) {
      // Only a strictly greater name swaps, so equal names keep their order.
      if (CompareTextIgnoringCase(FItems[i]->Name(), FItems[i + 1]->Name()) > 0) {
        std::swap(FItems[i], FItems[i + 1]);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

void TCvPaletteList::AddClient(QObject* AClient) {
  FClients.Add(AClient);
  // A new client is told at once, so it fills from the current list.
  if (auto* client = dynamic_cast<ICvPaletteListClient*>(AClient)) client->PaletteListChanged();
}

void TCvPaletteList::RemoveClient(QObject* AClient) { FClients.Remove(AClient); }

void TCvPaletteList::Changed() {
  FClients.Notify<ICvPaletteListClient>([](ICvPaletteListClient& AClient) { AClient.PaletteListChanged(); });
}

// ---------------------------------------------------------------------------
// Unit state

namespace {

int GStartCount = 0;
std::unique_ptr<TCvPaletteList> GPaletteLibrary;

}  // namespace

TCvPaletteList* PaletteLibrary() { return GPaletteLibrary.get(); }

std::filesystem::path ProgramFolder() {
  // Read from the system, not from Qt: the start-up runs before any Qt
  // application object exists (the command-line mode makes none).
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return program.parent_path();
}

void CvControlsInitialize() {
  // Only the first call acts; nested calls only count.
  if (GStartCount++ > 0) return;
  GPaletteLibrary = std::make_unique<TCvPaletteList>();
  const std::filesystem::path folder = ProgramFolder();
  // Without a program folder the library stays empty.
  if (!folder.empty()) GPaletteLibrary->LoadFolder(folder / "Palettes");
}

void CvControlsFinalize() {
  // A call at count zero does nothing; the library is freed only when the count returns to zero.
  if (GStartCount == 0 || --GStartCount > 0) return;
  GPaletteLibrary.reset();
}
