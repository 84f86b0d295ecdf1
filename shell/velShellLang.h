#pragma once
// The shell library's own texts in English and Russian, and the sources that
// fill a new language table.
#include "shell/velShellCommonLang.h"

#include <memory>
#include <vector>

class TvelShellLangSource {
public:
  virtual ~TvelShellLangSource() = default;
  virtual void Load(TvelShellLanguage* ALanguage) = 0;
};

// Tables filled by every registered source in turn; later sources overwrite
// the texts of earlier ones.
class TvelShellLangSourceList : public TvelShellLanguages {
public:
  ~TvelShellLangSourceList() override;
  int SourceCount() const { return int(FSources.size()); }
  TvelShellLangSource* GetObj(int AIndex) const { return FSources.at(size_t(AIndex)).get(); }
  // Takes ownership of ASource.
  void AddSource(TvelShellLangSource* ASource) { FSources.emplace_back(ASource); }
  void LoadLanguage(TvelShellLanguage* ALanguage) override;

private:
  std::vector<std::unique_ptr<TvelShellLangSource>> FSources;
};

// The twelve built-in texts (tags "0" to "11").
class TvelShellBaseLangSource : public TvelShellLangSource {
public:
  // Registers itself in ShellLangSources, which then owns it.
  TvelShellBaseLangSource();
  void Load(TvelShellLanguage* ALanguage) override;
};

extern TvelShellLangSourceList* ShellLangSources;

// Built-in text AIndex in the current UI language ("12" for the absent tag 12).
QString ShellLangText(int AIndex);

void velShellLangInitialize();
void velShellLangFinalize();
