#pragma once
// The system's own texts (button captions, error texts) read from the string
// tables and dialog templates of system modules, cached per UI language.
#include "shell/velShellCommonLang.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

HMODULE ShellLoadDataModule(const QString& AName);
void ShellFreeDataModules();
QString ShellFixFormatString(const QString& AText);

extern TvelShellLanguages* ShellStringCache;

class TvelModule {
public:
  explicit TvelModule(const QString& AName) : ModuleName(AName) {}
  virtual ~TvelModule() = default;
  void LoadModule();

  QString ModuleName;
  HMODULE Handle = nullptr;
};

class TvelShellStrings : public TvelModule {
public:
  using TvelModule::TvelModule;
  QString GetString(UINT AID);
};

class TvelShell32Strings : public TvelShellStrings {
public:
  TvelShell32Strings() : TvelShellStrings(QStringLiteral("shell32.dll")) {}
};

class TvelUser32Strings : public TvelShellStrings {
public:
  TvelUser32Strings() : TvelShellStrings(QStringLiteral("user32.dll")) {}
};

class TvelShellDialogStrings : public TvelModule {
public:
  TvelShellDialogStrings(const QString& AModuleName, UINT ADialogID) : TvelModule(AModuleName), DialogID(ADialogID) {}
  // AID 0: the caption; else the title of the first item with that id.
  QString GetString(UINT AID);

  UINT DialogID;
  QString DialogCaption;
  // Item titles in template order with their control ids; null until read.
  std::unique_ptr<std::vector<std::pair<QString, UINT>>> DialogItems;

private:
  void LoadDialog();
};

class TvelShell32DialogStrings : public TvelShellDialogStrings {
public:
  explicit TvelShell32DialogStrings(UINT ADialogID) : TvelShellDialogStrings(QStringLiteral("shell32.dll"), ADialogID) {}
};

QString GetShell32String(UINT AID);
QString GetUser32String(UINT AID);
QString GetShellErrorCodeFormat();

void velShellStringsInitialize();
void velShellStringsFinalize();
