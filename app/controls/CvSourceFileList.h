#pragma once
// The list box of an opened folder's picture files: shows the names
// without folders and loads the file the user selects into the source.
#include <QListWidget>

#include "app/controls/CvClientList.h"
#include "app/controls/CvSource.h"

class TCvSourceFileList : public QListWidget, public ICvSourceFilesClient {
public:
  explicit TCvSourceFileList(QWidget* AParent = nullptr);
  ~TCvSourceFileList() override;

  TCvSourceFiles* Files() const { return FFiles.Get(); }
  // Registers with AFiles as a client (and leaves the old list).
  void SetFiles(TCvSourceFiles* AFiles);
  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* ASource);

  // Refills the items; with at least one file the first is selected and
  // loaded. A failed load is passed on (to OpenFolder's caller).
  void SourceFilesChanged() override;
  // Loads the selected file into the source; raises what the load raises.
  void Click();

private:
  // The user's selection: loads it and shows a failure in a message box.
  void UserSelected();

  TCvPartnerLink<TCvSourceFiles> FFiles;
  TCvPartnerLink<TCvSource> FSource;
};
