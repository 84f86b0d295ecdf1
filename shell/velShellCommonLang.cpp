/*
 * Keeps text tables of tag and value pairs, one table per LANGID, in a list that owns them.
 * GetCurrentLanguage picks the table of the current UI language, and on first use creates it and
 * fills it through the virtual LoadLanguage. Each table guards its items and index with its own
 * reader-writer lock, and the list guards its vector with its lock. A table that is given a list
 * joins it on construction and leaves it on destruction. The list's destructor detaches every
 * table before deleting it.
 */
#include "shell/velShellCommonLang.h"

#include "shell/velShellBaseExtension.h"

#include <algorithm>
#include <mutex>

LANGID ShellUILanguage = 0;

// A nonzero ShellUILanguage wins. From OSMajorVersion 6 on, GetThreadUILanguage is looked up at
// run time. If it is missing, the user default LANGID is used.
LANGID GetShellUILanguage() {
  if (ShellUILanguage != 0) return ShellUILanguage;
  if (OSMajorVersion >= 6) {
    HMODULE kernel = GetModuleHandleW(QStringLiteral("kernel32.dll"));
    if (auto getLanguage = reinterpret_cast<TGetThreadUILanguage>(GetProcAddress(kernel, QStringLiteral("GetThreadUILanguage"))))
      return getLanguage();
  }
  return GetUserDefaultLangID();
}

TvelShellLanguage::TvelShellLanguage(TvelShellLanguages* ALanguages, LANGID ALangID) : FLangID(ALangID) {
  FHash.reserve(256);
  if (ALanguages) ALanguages->Add(this);
}

TvelShellLanguage::~TvelShellLanguage() {
  if (FLanguages) FLanguages->Remove(this);
}

// A tag already present has its value replaced in place. A new tag is appended, and its hash entry
// records its position in FItems, so the first tag maps to 0 and the second to 1.
void TvelShellLanguage::SetValue(const QString& ATag, const QString& AValue) {
  std::unique_lock lock(FLock);
  if (auto it = FHash.constFind(ATag); it != FHash.constEnd()) {
    FItems[size_t(*it)]->Value = AValue;
    return;
  }
  FItems.push_back(std::make_unique<TvelShellTagValue>(TvelShellTagValue{ATag, AValue}));
  FHash.insert(ATag, int(FItems.size() - 1));
}

void TvelShellLanguage::SetIndexedValue(int AIndex, const QString& AValue) { SetValue(QString::number(AIndex), AValue); }

bool TvelShellLanguage::TryGetValue(const QString& ATag, QString& AValue) const {
  std::shared_lock lock(FLock);
  if (auto it = FHash.constFind(ATag); it != FHash.constEnd()) {
    AValue = FItems[size_t(*it)]->Value;
    return true;
  }
  // On a miss the tag itself becomes the value, so GetValue of an unknown tag returns that tag.
  AValue = ATag;
  return false;
}

QString TvelShellLanguage::GetValue(const QString& ATag) const {
  QString value;
  TryGetValue(ATag, value);
  return value;
}

int TvelShellLanguage::Count() const {
  std::shared_lock lock(FLock);
  return int(FItems.size());
}

// Clearing FLanguages before each delete stops the table's destructor from calling Remove on this
// list while it is being torn down.
TvelShellLanguages::~TvelShellLanguages() {
  // The tables no longer belong to a list that could be locked.
  std::vector<TvelShellLanguage*> tables;
  {
    std::unique_lock lock(FLock);
    tables.swap(FList);
  }
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    (*it)->FLanguages = nullptr;
    delete *it;
  }
}

void TvelShellLanguages::Add(TvelShellLanguage* ALanguage) {
  std::unique_lock lock(FLock);
  ALanguage->FLanguages = this;
  FList.push_back(ALanguage);
}

void TvelShellLanguages::Remove(TvelShellLanguage* ALanguage) {
  std::unique_lock lock(FLock);
  std::erase(FList, ALanguage);
}

int TvelShellLanguages::Count() const {
  std::shared_lock lock(FLock);
  return int(FList.size());
}

TvelShellLanguage* TvelShellLanguages::GetLang_(int AIndex) const {
  std::shared_lock lock(FLock);
  return FList.at(size_t(AIndex));
}

TvelShellLanguage* TvelShellLanguages::GetCurrentLanguage() {
  const LANGID language = GetShellUILanguage();
  {
    std::shared_lock lock(FLock);
    for (TvelShellLanguage* table : FList)
      if (table->FLangID == language) return table;
  }
  // Not found: search again under the write lock, so that two threads never
  // make two tables for one language; the new table is filled before any
  // other thread can see it.
  std::unique_lock lock(FLock);
  for (TvelShellLanguage* table : FList)
    if (table->FLangID == language) return table;
  // The table is built with a null list because its constructor would otherwise call Add, which
  // takes FLock again while this thread holds it. FLock is not re-entrant, so that would deadlock.
  auto table = std::make_unique<TvelShellLanguage>(nullptr, language);
  LoadLanguage(table.get());
  table->FLanguages = this;
  FList.push_back(table.get());
  // The list now owns the table, so the unique_ptr gives it up.
  return table.release();
}

void TvelShellLanguages::LoadLanguage(TvelShellLanguage*) {}
