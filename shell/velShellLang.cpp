/*
 * Keeps the registered language sources and the built-in source. LoadLanguage has every source
 * fill a table in order of registration, and ShellLangText looks up a text by its index as a tag
 * in the current language.
 */
#include "shell/velShellLang.h"

#include <utility>

TvelShellLangSourceList* ShellLangSources = nullptr;

// Sources are destroyed newest first.
TvelShellLangSourceList::~TvelShellLangSourceList() {
  while (!FSources.empty()) FSources.pop_back();
}

void TvelShellLangSourceList::LoadLanguage(TvelShellLanguage* ALanguage) {
  for (const auto& source : FSources) source->Load(ALanguage);
}

TvelShellBaseLangSource::TvelShellBaseLangSource() {
  if (ShellLangSources) ShellLangSources->AddSource(this);
}

void TvelShellBaseLangSource::Load(TvelShellLanguage* ALanguage) {
  static const char16_t* const english[12] = {
      u"Information",
      u"Confirmation",
      u"Warning",
      u"Calculating...",
      u"Uploading...",
      u"Next volumn is required",
      u"You need to have the following volume to continue extraction:",
      u"New  folder",
      u"Enter new folder name:",
      u"Error %s: %s",
      u"No error description available",
      u"Operation log:",
  };
  static const char16_t* const russian[12] = {
      u"Информация",
      u"Подтверждение",
      u"Предупреждение",
      u"Оценка...",
      u"Отправка...",
      u"Требуется следующий том",
      u"Вы должны иметь следующий том для продолжения извлечения:",
      u"Новая папка",
      u"Введите имя новой папки:",
      u"Ошибка %s: %s",
      u"Отсутствует описание ошибки",
      u"Лог операции:",
  };
  // English fills all twelve tags first; for the three listed primary language IDs the second
  // table then overwrites them.
  for (int i = 0; i < 12; ++i) ALanguage->SetIndexedValue(i, QString::fromUtf16(english[i]));
  // The low ten bits of the LANGID hold its primary language.
  const LANGID primary = ALanguage->LangID() & 0x3FF;
  if (primary == 0x19 || primary == 0x22 || primary == 0x23)
    for (int i = 0; i < 12; ++i) ALanguage->SetIndexedValue(i, QString::fromUtf16(russian[i]));
}

QString ShellLangText(int AIndex) {
  // Without the source list, the index itself comes back as text.
  return ShellLangSources ? ShellLangSources->GetCurrentLanguage()->GetValue(QString::number(AIndex))
                          : QString::number(AIndex);
}

void velShellLangInitialize() {
  // A second call does nothing. The new base source registers itself and is owned by the list.
  if (ShellLangSources) return;
  ShellLangSources = new TvelShellLangSourceList;
  new TvelShellBaseLangSource;
}

void velShellLangFinalize() { delete std::exchange(ShellLangSources, nullptr); }
