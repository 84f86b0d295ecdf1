#pragma once
// The main window's commands that load the source, choose its region, close
// it and open or save palette files, and the bases every command of the
// window derives from: links to the folder list, the source and the
// destination, each cleared when its component goes away.
#include <filesystem>
#include <functional>
#include <string>

#include "app/controls/CvClientList.h"
#include "app/controls/CvDest.h"
#include "app/controls/CvSource.h"
#include "shell/velShellActions.h"

class TCvDestEngineOptions;
class TCvDestPalette;

class TCvSourceDestAction : public TvelShellAction {
public:
  explicit TCvSourceDestAction(QObject* AOwner) : TvelShellAction(AOwner) {}
  ~TCvSourceDestAction() override;

  TCvSourceFiles* SourceFiles() const { return FSourceFiles.Get(); }
  void SetSourceFiles(TCvSourceFiles* AValue) { FSourceFiles.Set(AValue, nullptr); }
  TCvSource* Source() const { return FSource.Get(); }
  void SetSource(TCvSource* AValue) { FSource.Set(AValue, nullptr); }
  TCvDest* Dest() const { return FDest.Get(); }
  void SetDest(TCvDest* AValue) { FDest.Set(AValue, nullptr); }

  bool GetEnabled() override { return Source() && Dest(); }

private:
  TCvPartnerLink<TCvSourceFiles> FSourceFiles;
  TCvPartnerLink<TCvSource> FSource;
  TCvPartnerLink<TCvDest> FDest;
};

class TCvSourceFilesAction : public TCvSourceDestAction {
public:
  using TCvSourceDestAction::TCvSourceDestAction;
  bool GetEnabled() override { return SourceFiles(); }
};

class TCvSourceAction : public TCvSourceDestAction {
public:
  using TCvSourceDestAction::TCvSourceDestAction;
  bool GetEnabled() override { return Source(); }
};

// Enabled while the destination holds a result picture.
class TCvDestAction : public TCvSourceDestAction {
public:
  using TCvSourceDestAction::TCvSourceDestAction;
  bool GetEnabled() override { return Dest() && Dest()->ResultBitmap(); }
};

// A picture or a native file; a native file goes on to the Import dialog.
class TCvOpenAction : public TCvSourceAction {
public:
  explicit TCvOpenAction(QObject* AOwner);
  void DoExecute() override;
};

class TCvOpenFolderAction : public TCvSourceFilesAction {
public:
  explicit TCvOpenFolderAction(QObject* AOwner);
  void DoExecute() override;
};

class TCvPasteAction : public TCvSourceAction {
public:
  explicit TCvPasteAction(QObject* AOwner);
  bool GetEnabled() override;
  void DoExecute() override;
};

class TCvRegionAction : public TCvSourceDestAction {
public:
  explicit TCvRegionAction(QObject* AOwner);
  bool GetEnabled() override;
  void DoExecute() override;
  // Runs the Region dialog modally (tests put a scripted one in place).
  static std::function<void(TCvSource& ASource, TRect& ARegion, const TCvDestEngineOptions& AOptions)> RunDialog;
};

class TCvCloseAction : public TCvSourceAction {
public:
  explicit TCvCloseAction(QObject* AOwner);
  bool GetEnabled() override;
  void DoExecute() override;
};

// Adds a palette file to the palette library.
class TCvOpenPaletteAction : public TvelShellAction {
public:
  explicit TCvOpenPaletteAction(QObject* AOwner);
  bool GetEnabled() override { return true; }
  void DoExecute() override;
};

// Saves the palette the current option panel's strip shows.
class TCvSavePaletteAction : public TvelShellAction {
public:
  explicit TCvSavePaletteAction(QObject* AOwner);
  ~TCvSavePaletteAction() override;
  TCvDestPalette* PaletteStrip() const;
  void SetPaletteStrip(TCvDestPalette* AStrip);
  bool GetEnabled() override;
  void DoExecute() override;

private:
  TCvDestPalette* FPaletteStrip = nullptr;
  QMetaObject::Connection FStripLink;
};

// Small helpers the commands share.
std::filesystem::path CvQtToPath(const QString& AFileName);
QString CvPathToQt(const std::filesystem::path& AFileName);
// The folder of a chosen file.
std::string CvFolderOf(const QString& AFileName);
// Hands pasted or dropped data to ARead as a data object. A picture file
// another program offers is judged as Open judges the same bytes and in its
// words (a picture too large refused from its header, before it is
// decoded; a damaged one refused) and handed on as a bitmap; a type Open
// does not read is decoded by Qt under the same size limit. Other failures
// to read the data raise AUnreadable, in words naming where it came from.
void CvReadOfferedData(const QMimeData* AData, const std::string& AUnreadable,
                       const std::function<void(IDataObject*)>& ARead);
// The same for the clipboard's data.
void CvReadClipboard(const std::function<void(IDataObject*)>& ARead);
