#pragma once
// The palette library: the one list of named palettes that the palette
// choosers offer and that opened, imported and dropped palettes join. It is
// filled at start-up from the folder "Palettes" beside the program and
// lives for the whole run.
//
// Entries are shared: a palette list that shows a library palette holds its
// own reference, so replacing or purging an entry never leaves anyone with
// a freed palette.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/controls/CvClientList.h"
#include "core/CvPalette.h"

// Told about every change of the palette library.
class ICvPaletteListClient {
public:
  virtual ~ICvPaletteListClient() = default;
  virtual void PaletteListChanged() = 0;
};

class TCvPaletteList {
public:
  TCvPaletteList() = default;
  TCvPaletteList(const TCvPaletteList&) = delete;
  TCvPaletteList& operator=(const TCvPaletteList&) = delete;
  ~TCvPaletteList();

  int32_t Count() const { return int32_t(FItems.size()); }
  // An index outside the list is an internal error.
  const std::shared_ptr<TCvPalette256>& GetItem(int32_t AIndex) const;

  // Loads every file of AFolder (not its subfolders) that holds a palette,
  // skipping the others without a message, then sorts by name. A missing
  // folder loads nothing.
  void LoadFolder(const std::filesystem::path& AFolder);
  // Loads a palette file (format by content; file name and name set) and
  // files it with AddOrReplace. Raises when it cannot be loaded; the library
  // is then unchanged.
  std::shared_ptr<TCvPalette256> LoadFromFile(const std::filesystem::path& AFileName);
  // An entry of the same file name and the same name (letter case ignored)
  // gives its place to APalette; otherwise APalette is appended. Clients
  // are told.
  void AddOrReplace(std::shared_ptr<TCvPalette256> APalette);
  // Removes every automatic palette, last to first; clients are told even
  // when nothing was removed.
  void PurgeAuto();
  // Orders the entries by name, letter case ignored; equal names keep their
  // order. Clients are not told.
  void SortByName();

  // A client offering ICvPaletteListClient is told the state at once.
  void AddClient(QObject* AClient);
  void RemoveClient(QObject* AClient);

private:
  void Changed();

  std::vector<std::shared_ptr<TCvPalette256>> FItems;
  TCvClientList FClients;
};

// The program's palette library; null before the start-up and after the
// shut-down of the application components.
TCvPaletteList* PaletteLibrary();

// The folder holding the running program; empty when it cannot be found.
std::filesystem::path ProgramFolder();

// Start-up of the application components: the palette library is made and
// filled from the "Palettes" folder beside the program. Counted: only the
// first start-up and the last shut-down act.
void CvControlsInitialize();
void CvControlsFinalize();
