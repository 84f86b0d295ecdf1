#pragma once
// Small per-language text tables: a table maps tags to texts, one table per
// UI language (LANGID), and the table used is always the one of the current
// UI language.
#include "platform/qt/WinLibraries.h"

#include <QHash>
#include <QString>

#include <memory>
#include <shared_mutex>
#include <vector>

// Overrides the UI language when not 0.
extern LANGID ShellUILanguage;
LANGID GetShellUILanguage();

// An object guarded by its own reader-writer lock. The lock is neither
// re-entrant nor upgradable: every operation below takes it once, and no
// operation holding it calls another that takes it.
class TvelShellLockObject {
public:
  virtual ~TvelShellLockObject() = default;
  void BeginRead() { FLock.lock_shared(); }
  void EndRead() { FLock.unlock_shared(); }
  bool BeginWrite() {
    FLock.lock();
    return true;
  }
  void EndWrite() { FLock.unlock(); }

protected:
  mutable std::shared_mutex FLock;
};

struct TvelShellTagValue {
  QString Tag;
  QString Value;
};
using PvelShellTagValue = TvelShellTagValue*;

class TvelShellLanguages;

// One table. Its index is kept up to date by every insertion, so lookups
// only read (under the read lock) and never rebuild anything.
class TvelShellLanguage : public TvelShellLockObject {
public:
  TvelShellLanguage(TvelShellLanguages* ALanguages, LANGID ALangID);
  ~TvelShellLanguage() override;

  void SetValue(const QString& ATag, const QString& AValue);
  void SetIndexedValue(int AIndex, const QString& AValue);
  bool TryGetValue(const QString& ATag, QString& AValue) const;
  QString GetValue(const QString& ATag) const;
  int Count() const;
  PvelShellTagValue GetTagValue(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  LANGID LangID() const { return FLangID; }
  TvelShellLanguages* Languages() const { return FLanguages; }

private:
  friend class TvelShellLanguages;
  TvelShellLanguages* FLanguages = nullptr;
  LANGID FLangID;
  std::vector<std::unique_ptr<TvelShellTagValue>> FItems;
  QHash<QString, int> FHash;
};

// The list of tables; owns them.
class TvelShellLanguages : public TvelShellLockObject {
public:
  TvelShellLanguages() = default;
  TvelShellLanguages(const TvelShellLanguages&) = delete;
  TvelShellLanguages& operator=(const TvelShellLanguages&) = delete;
  ~TvelShellLanguages() override;

  int Count() const;
  TvelShellLanguage* GetLang_(int AIndex) const;
  // The table of the current UI language, created and filled on first use.
  TvelShellLanguage* GetCurrentLanguage();
  // Fills a table that GetCurrentLanguage created; nothing here.
  virtual void LoadLanguage(TvelShellLanguage* ALanguage);

private:
  friend class TvelShellLanguage;
  void Add(TvelShellLanguage* ALanguage);
  void Remove(TvelShellLanguage* ALanguage);
  std::vector<TvelShellLanguage*> FList;
};
