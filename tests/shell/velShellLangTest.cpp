// Language tables, the built-in texts in English and Russian, and the
// system's own texts cached per UI language.
#include "shell/velShellBaseExtension.h"
#include "shell/velShellLang.h"
#include "shell/velShellStrings.h"

#include <QLocale>
#include <QtEndian>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Sets the UI language for one test and puts the old one back.
class UILanguage : public ::testing::Test {
protected:
  // Clears the language override and restores the saved default locale and the module list, since
  // the tests change all three.
  void TearDown() override {
    ShellUILanguage = 0;
    QLocale::setDefault(FSaved);
    SetSystemModules(DefaultSystemModules());
  }
  // It is default-constructed, so it holds the default locale in effect when the fixture is built,
  // before the test body changes it.
  QLocale FSaved;
};

}  // namespace

// The built-in source is the first in ShellLangSources. It fills every table with 12 texts:
// Russian for four of these IDs and English for the rest, 0 included.
TEST(LanguageTable, BuiltInTextsByLanguage) {
  struct TCase {
    LANGID Language;
    bool Russian;
  };
  const TCase cases[] = {{0x0419, true},  {0x0819, true},  {0x0422, true},  {0x0423, true},
                         {0x0409, false}, {0x0407, false}, {0x0000, false}};
  TvelShellBaseLangSource* source = static_cast<TvelShellBaseLangSource*>(ShellLangSources->GetObj(0));
  for (const auto& c : cases) {
    TvelShellLanguage table(nullptr, c.Language);
    source->Load(&table);
    EXPECT_EQ(table.Count(), 12);
    EXPECT_EQ(table.GetValue(QStringLiteral("9")),
              c.Russian ? QStringLiteral("Ошибка %s: %s") : QStringLiteral("Error %s: %s"))
        << std::hex << c.Language;
    EXPECT_EQ(table.GetValue(QStringLiteral("11")),
              c.Russian ? QStringLiteral("Лог операции:") : QStringLiteral("Operation log:"));
  }
  TvelShellLanguage english(nullptr, 0x0409);
  source->Load(&english);
  // Built-in texts are compared character for character, spacing included.
  EXPECT_EQ(english.GetValue(QStringLiteral("7")), QStringLiteral("New  folder"));
  EXPECT_EQ(english.GetValue(QStringLiteral("5")), QStringLiteral("Next volumn is required"));
}

// SetValue replaces the value of an existing tag, and tags that differ only in case are separate
// entries.
TEST(LanguageTable, TagsAreUniqueAndCaseSensitive) {
  TvelShellLanguage table(nullptr, 0x0409);
  table.SetValue(QStringLiteral("Tag"), QStringLiteral("one"));
  table.SetValue(QStringLiteral("Tag"), QStringLiteral("two"));
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(table.GetValue(QStringLiteral("Tag")), QStringLiteral("two"));
  table.SetValue(QStringLiteral("tag"), QStringLiteral("three"));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetValue(QStringLiteral("Tag")), QStringLiteral("two"));
  // SetIndexedValue stores each value under the decimal text of its index.
  for (int i = 0; i < 300; ++i) table.SetIndexedValue(i, QString::number(i * 2));
  for (int i = 0; i < 300; ++i) EXPECT_EQ(table.GetValue(QString::number(i)), QString::number(i * 2));
  QString value;
  // A missing tag gives false and leaves the tag itself in the output.
  EXPECT_FALSE(table.TryGetValue(QStringLiteral("absent"), value));
  EXPECT_EQ(value, QStringLiteral("absent"));
  // After 302 entries, index 0 still holds the first tag added, so entries keep the order they
  // were inserted in rather than being sorted by text.
  EXPECT_EQ(table.GetTagValue(0)->Tag, QStringLiteral("Tag"));
}

// A table built with a list adds itself to that list. Deleting the table removes it, and deleting
// the list frees the tables still in it.
TEST(LanguageTable, TablesBelongToTheirList) {
  auto* languages = new TvelShellLanguages;
  auto* first = new TvelShellLanguage(languages, 0x0409);
  new TvelShellLanguage(languages, 0x0419);
  EXPECT_EQ(languages->Count(), 2);
  delete first;
  EXPECT_EQ(languages->Count(), 1);
  EXPECT_EQ(languages->GetLang_(0)->LangID(), 0x0419);
  delete languages;  // frees the remaining table once (a sanitizer build sees any double free)
}

// GetShellUILanguage follows the default QLocale. ShellLangText looks the number up in the
// built-in texts, and 12 has no text, so its own number comes back.
TEST_F(UILanguage, ShellTextsFollowTheCurrentUILanguage) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(GetShellUILanguage(), 0x0419);
  EXPECT_EQ(ShellLangText(10), QStringLiteral("Отсутствует описание ошибки"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(ShellLangText(10), QStringLiteral("No error description available"));
  EXPECT_EQ(ShellLangText(12), QStringLiteral("12"));
  // The override wins over the locale.
  ShellUILanguage = 0x0422;
  EXPECT_EQ(ShellLangText(9), QStringLiteral("Ошибка %s: %s"));
}

// Eight threads ask at once for the current language's table. The list must end with a single
// table, and every thread must read "423", the ID in hex as TOneText stores it.
TEST_F(UILanguage, OneTablePerLanguageUnderConcurrentLookups) {
  class TOneText : public TvelShellLangSource {
  public:
    void Load(TvelShellLanguage* ALanguage) override {
      // Stores the table's language ID in hex under tag "0", so a reader can tell which table it
      // got.
      ALanguage->SetValue(QStringLiteral("0"), QString::number(ALanguage->LangID(), 16));
    }
  };
  TvelShellLangSourceList list;
  list.AddSource(new TOneText);
  ShellUILanguage = 0x0423;
  std::vector<std::thread> threads;
  std::vector<QString> texts(8);
  for (size_t i = 0; i < texts.size(); ++i)
    threads.emplace_back([&, i] { texts[i] = list.GetCurrentLanguage()->GetValue(QStringLiteral("0")); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(list.Count(), 1);
  for (const QString& text : texts) EXPECT_EQ(text, QStringLiteral("423"));
}

TEST_F(UILanguage, SystemTextsInTheUserLanguage) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // GetUser32String reads the user32 string with that id in the user's language.
  EXPECT_EQ(GetUser32String(800), QStringLiteral("OK"));
  EXPECT_EQ(GetUser32String(2), QStringLiteral("Error"));
  EXPECT_EQ(GetShellErrorCodeFormat(), QStringLiteral("Error 0x%.8X: %s"));
  EXPECT_EQ(GetUser32String(65000), QString());  // missing text reads empty
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(GetUser32String(801), QStringLiteral("Отмена"));
  // A cached text is answered without the module.
  ShellStringCache->GetCurrentLanguage()->SetValue(QStringLiteral("user32.dll,StringID803"), QStringLiteral("cached"));
  // The entry planted above uses the key form "user32.dll,StringID<id>", which is the form lookups
  // use.
  EXPECT_EQ(GetUser32String(803), QStringLiteral("cached"));
}

// Both strings are longer than 255 characters and must come back whole. A module that cannot be
// found raises EOSError with code 126.
TEST_F(UILanguage, LongTextIsReadWhole) {
  auto module = std::make_shared<TSystemModule>();
  module->Name = QStringLiteral("longtext.dll");
  module->Strings = {{1, QString(256, u'x'), QString()}, {2, QString(300, u'y'), QString()}};
  auto modules = DefaultSystemModules();
  modules.push_back(module);
  SetSystemModules(modules);
  TvelShellStrings strings(QStringLiteral("longtext.dll"));
  EXPECT_EQ(strings.GetString(1), QString(256, u'x'));
  EXPECT_EQ(strings.GetString(2), QString(300, u'y'));
  try {
    TvelShellStrings(QStringLiteral("nomodule.dll")).GetString(1);
    FAIL();
  } catch (const EOSError& E) {
    EXPECT_EQ(E.ErrorCode(), 126u);
  }
}

namespace {
// Writes 16 bits little-endian; PutLangDWord writes a 32-bit value low word first.
void PutLangWord(QByteArray& AData, uint16_t AValue) {
  char bytes[2];
  qToLittleEndian(AValue, bytes);
  AData.append(bytes, 2);
}
void PutLangDWord(QByteArray& AData, uint32_t AValue) {
  PutLangWord(AData, uint16_t(AValue));
  PutLangWord(AData, uint16_t(AValue >> 16));
}
// Writes UTF-16 code units followed by a terminating zero unit.
void PutText(QByteArray& AData, const QString& AText) {
  for (QChar c : AText) PutLangWord(AData, c.unicode());
  PutLangWord(AData, 0);
}

// An extended template: caption "Ext", items 7 ("Go"), 9 (title by ordinal).
QByteArray ExtendedDialog() {
  QByteArray data;
  // Version 1 with signature 0xFFFF marks the extended template.
  PutLangWord(data, 1);
  PutLangWord(data, 0xFFFF);
  // The help id and the extended style, then the style.
  PutLangDWord(data, 0);
  PutLangDWord(data, 0);
  PutLangDWord(data, 0x40);  // DS_SETFONT
  // Two items, then x, y, cx and cy.
  PutLangWord(data, 2);
  for (int i = 0; i < 4; ++i) PutLangWord(data, 0);
  PutLangWord(data, 0);                  // menu
  PutLangWord(data, 0xFFFF);             // class by ordinal
  PutLangWord(data, 0x8002);
  PutText(data, QStringLiteral("Ext"));
  // Point size 9 and weight 400, then italic 0 and charset 1 as single bytes.
  PutLangWord(data, 9);
  PutLangWord(data, 400);
  data.append('\0').append('\1');
  PutText(data, QStringLiteral("Segoe UI"));
  const std::pair<uint32_t, QString> items[] = {{7, QStringLiteral("Go")}, {9, QString()}};
  for (const auto& [id, title] : items) {
    while (data.size() % 4) data.append('\0');
    // Help id, extended style and style, then position and size, then the 32-bit id the extended
    // form uses.
    PutLangDWord(data, 0);
    PutLangDWord(data, 0);
    PutLangDWord(data, 0x50000000);
    for (int i = 0; i < 4; ++i) PutLangWord(data, 0);
    PutLangDWord(data, id);
    PutLangWord(data, 0xFFFF);
    PutLangWord(data, 0x0080);
    // An empty title is written as an ordinal (0xFFFF, 42), which the reader returns as an empty
    // text.
    if (title.isEmpty()) {
      PutLangWord(data, 0xFFFF);
      PutLangWord(data, 42);
    } else {
      PutText(data, title);
    }
    PutLangWord(data, 2);
    PutLangWord(data, 0);  // two bytes of creation data
  }
  return data;
}
}  // namespace

// Index 0 is the caption and other indices are control ids; an id that is not in the template
// gives an empty text.
TEST_F(UILanguage, DialogTemplateTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TvelShell32DialogStrings shell(1010);
  EXPECT_EQ(shell.GetString(0), QStringLiteral("File Operation"));
  EXPECT_EQ(shell.GetString(7), QStringLiteral("&Skip"));
  EXPECT_EQ(shell.GetString(99), QString());

  auto module = std::make_shared<TSystemModule>();
  module->Name = QStringLiteral("dialogs.dll");
  // Resource 4 is cut after 30 bytes, before the caption, and resource 5 does not exist.
  module->Resources = {{RT_DIALOG, TResourceName::FromID(3), 0, ExtendedDialog()},
                       {RT_DIALOG, TResourceName::FromID(4), 0, ExtendedDialog().left(30)}};
  auto modules = DefaultSystemModules();
  modules.push_back(module);
  SetSystemModules(modules);
  TvelShellDialogStrings extended(QStringLiteral("dialogs.dll"), 3);
  EXPECT_EQ(extended.GetString(0), QStringLiteral("Ext"));
  EXPECT_EQ(extended.GetString(7), QStringLiteral("Go"));
  EXPECT_EQ(extended.GetString(9), QString());
  ASSERT_TRUE(extended.DialogItems);
  EXPECT_EQ(extended.DialogItems->size(), 2u);
  // DialogItems holds one pair per item, with the control id second.
  EXPECT_EQ(extended.DialogItems->at(1).second, 9u);
  // A cut template throws Exception, and a missing resource throws EOSError.
  EXPECT_THROW(TvelShellDialogStrings(QStringLiteral("dialogs.dll"), 4).GetString(0), Exception);
  EXPECT_THROW(TvelShellDialogStrings(QStringLiteral("dialogs.dll"), 5).GetString(0), EOSError);
}

// Only the first "%08lX" and the first "%08x" become "%.8X". In "%08x %08lX %08x" the trailing
// "%08x" stays, and in "%08lX %08lX" the second one stays.
TEST(SystemStrings, FormatStringFix) {
  EXPECT_EQ(ShellFixFormatString(QStringLiteral("%08lX %08lX")), QStringLiteral("%.8X %08lX"));
  EXPECT_EQ(ShellFixFormatString(QStringLiteral("%08x %08lX %08x")), QStringLiteral("%.8X %.8X %08x"));
  EXPECT_EQ(ShellFixFormatString(QStringLiteral("plain")), QStringLiteral("plain"));
}
