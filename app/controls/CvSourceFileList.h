#pragma once
// The list box of an opened folder's picture files: shows the names
// without folders and loads the file the user selects into the source. It
// highlights the entry whose picture the source holds, if any: a choice
// that cannot be loaded leaves the picture shown, and so the highlight,
// while the keyboard position moves on to the entry that failed.
#include <QListWidget>

#include "app/controls/CvClientList.h"
#include "app/controls/CvSource.h"

class TCvSourceFileList : public QListWidget, public ICvSourceFilesClient, public ICvSourceClient {
public:
  explicit TCvSourceFileList(QWidget* AParent = nullptr);
  ~TCvSourceFileList() override;

  TCvSourceFiles* Files() const { return FFiles.Get(); }
  // Registers with AFiles as a client (and leaves the old list).
  void SetFiles(TCvSourceFiles* AFiles);
  TCvSource* Source() const { return FSource.Get(); }
  // Registers with ASource as a client (and leaves the old one).
  void SetSource(TCvSource* ASource);

  // Refills the items; with at least one file the first is selected and
  // loaded. A failed load is passed on (to OpenFolder's caller).
  void SourceFilesChanged() override;
  // Loads the selected file into the source; raises what the load raises.
  void Click();
  // To be called when the Import dialog that a chosen entry's native file
  // went to has closed: without its picture the highlight goes back to the
  // entry shown, so a click on that entry opens the dialog again.
  void ImportClosed();

  // A picture that came from elsewhere (pasted, dropped, opened, imported
  // from another entry's file) takes the highlight away.
  void OriginalChanged(const TBitmap32* APicture) override;
  void RegionChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*) override {}
  void RegionTextsChanged(const TBitmap32*, const TCvPalette256*, const TCvPalette256*, const std::string&,
                          const std::string&) override {}

private:
  // The user's selection: loads it and shows a failure in a message box.
  void UserSelected();
  // Puts the highlight (the selection) on the entry shown, none for -1,
  // without loading it or moving the keyboard position.
  void HighlightShown();
  int SelectedRow() const;

  TCvPartnerLink<TCvSourceFiles> FFiles;
  TCvPartnerLink<TCvSource> FSource;
  // The entry whose picture the source holds; -1 when it holds another.
  int FShownRow = -1;
  // The entry Click is loading, and the one whose native file it handed
  // to an Import dialog that may still bring its picture; -1 for none.
  int FLoadingRow = -1;
  int FImportRow = -1;
  // The entry whose load has just failed, until the view has finished with
  // the key or click that chose it; -1 for none.
  int FFailedRow = -1;
};
