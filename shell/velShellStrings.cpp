/*
 * Reads strings from system modules loaded as data files and caches them per language.
 * ShellLoadDataModule loads each module name once and keeps it until ShellFreeDataModules.
 * TvelShellStrings reads string resources, and TvelShellDialogStrings parses a dialog template for
 * its caption and item titles. Both check the current language table of ShellStringCache first and
 * store every answer there, empty answers included.
 */
#include "shell/velShellStrings.h"

#include "shell/velShellBaseExtension.h"

#include <mutex>

// Created on demand by CurrentCache or velShellStringsInitialize, and deleted by
// velShellStringsFinalize.
TvelShellLanguages* ShellStringCache = nullptr;

namespace {
// Guards GModules only; the string cache is used without it.
std::mutex GModuleLock;
std::unique_ptr<std::vector<std::pair<QString, HMODULE>>> GModules;

TvelShellLanguage* CurrentCache() {
  if (!ShellStringCache) ShellStringCache = new TvelShellLanguages;
  return ShellStringCache->GetCurrentLanguage();
}
}  // namespace

// Looks up the name as given, ignoring case. If the first expansion reports a size below 1, the
// result is null. A failed load raises the last OS error, and the handle is cached under the
// unexpanded name.
HMODULE ShellLoadDataModule(const QString& AName) {
  std::lock_guard lock(GModuleLock);
  if (!GModules) GModules = std::make_unique<std::vector<std::pair<QString, HMODULE>>>();
  for (const auto& [name, handle] : *GModules)
    if (name.compare(AName, Qt::CaseInsensitive) == 0) return handle;
  if (ExpandEnvironmentStringsW(AName, nullptr) < 1) return nullptr;
  QString expanded;
  ExpandEnvironmentStringsW(AName, &expanded);
  HMODULE module = LoadLibraryExW(expanded, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) RaiseLastOSError();
  GModules->emplace_back(AName, module);
  return module;
}

void ShellFreeDataModules() {
  std::lock_guard lock(GModuleLock);
  if (!GModules) return;
  for (const auto& entry : *GModules) FreeLibrary(entry.second);
  GModules->clear();
}

// Only the first "%08lX" and the first "%08x" are rewritten, both to "%.8X".
QString ShellFixFormatString(const QString& AText) {
  QString result = AText;
  if (const qsizetype at = result.indexOf(QStringLiteral("%08lX")); at >= 0)
    result.replace(at, 5, QStringLiteral("%.8X"));
  if (const qsizetype at = result.indexOf(QStringLiteral("%08x")); at >= 0)
    result.replace(at, 4, QStringLiteral("%.8X"));
  return result;
}

void TvelModule::LoadModule() {
  if (!Handle) Handle = ShellLoadDataModule(ModuleName);
}

QString TvelShellStrings::GetString(UINT AID) {
  TvelShellLanguage* table = CurrentCache();
  const QString key = ModuleName + QStringLiteral(",StringID") + QString::number(AID);
  QString result;
  if (table->TryGetValue(key, result)) return result;
  LoadModule();
  int size = 128;
  int count = 0;
  std::u16string buffer;
  // The buffer starts at 256 characters and doubles while LoadStringW fills it exactly, since a
  // full buffer may hold a cut text. A 300-character string takes a pass at 256, then one at 512.
  do {
    size *= 2;
    buffer.assign(size_t(size) + 1, u'\0');
    count = LoadStringW(Handle, AID, buffer.data(), size + 1);
  } while (count == size);
  result = QString::fromUtf16(buffer.data(), count);
  table->SetValue(key, result);
  return result;
}

namespace {

// Reads a dialog template within its bounds; a template that ends early
// raises the stream read error.
class TTemplateReader {
public:
  TTemplateReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  // Words are little-endian. Need subtracts the position from the size, which stays valid because
  // every move keeps the position at or below the size.
  uint16_t Word() {
    Need(2);
    const uint16_t value = uint16_t(FData[FPosition] | (FData[FPosition + 1] << 8));
    FPosition += 2;
    return value;
  }
  uint32_t DWord() {
    const uint32_t low = Word();
    return low | (uint32_t(Word()) << 16);
  }
  void Skip(size_t ACount) {
    Need(ACount);
    FPosition += ACount;
  }
  // Rounds up to a multiple of 4 but never past the end: with a size of 20, position 13 goes to 16
  // and position 18 goes to 20.
  void Align4() { FPosition = std::min(FSize, (FPosition + 3) & ~size_t(3)); }
  size_t Position() const { return FPosition; }
  void Seek(size_t APosition) {
    if (APosition > FSize) throw EReadError();
    FPosition = APosition;
  }
  // A text up to its NUL.
  QString Text() {
    QString text;
    for (uint16_t c = Word(); c != 0; c = Word()) text += QChar(c);
    return text;
  }
  // A menu, class or title field: empty, an ordinal (read as empty) or a text.
  QString Field(bool AOrdinalAllowed) {
    const uint16_t first = Word();
    if (first == 0) return QString();
    // An ordinal marker is followed by one word, which is read and dropped. Any other first word
    // is a character, so the reader steps back and reads it as text.
    if (first == 0xFFFF && AOrdinalAllowed) {
      Word();
      return QString();
    }
    FPosition -= 2;
    return Text();
  }

private:
  void Need(size_t ACount) const {
    if (ACount > FSize - FPosition) throw EReadError();
  }
  const uint8_t* FData;
  size_t FSize;
  size_t FPosition = 0;
};

constexpr uint32_t DS_SETFONT = 0x40;

}  // namespace

void TvelShellDialogStrings::LoadDialog() {
  // Parsed once per object. DialogItems is set only after the whole template is read, so a read
  // error leaves it null and the next call parses again.
  if (DialogItems) return;
  LoadModule();
  HRSRC resource = FindResourceW(Handle, TResourceName::FromID(DialogID), RT_DIALOG);
  if (!resource) RaiseLastOSError();
  HGLOBAL_RES data = LoadResource(Handle, resource);
  if (!data) RaiseLastOSError();
  const void* memory = LockResource(data);
  if (!memory) RaiseLastOSError();
  // Frees the resource at every exit, including the errors raised below.
  struct TFree {
    HGLOBAL_RES Data;
    ~TFree() { FreeResource(Data); }
  } release{data};
  auto items = std::make_unique<std::vector<std::pair<QString, UINT>>>();
  TTemplateReader reader(static_cast<const uint8_t*>(memory), SizeofResource(Handle, resource));
  const uint16_t first = reader.Word();
  // The second word is read only when the first is 1. Either header form is then read from the
  // start.
  const bool extended = first == 1 && reader.Word() == 0xFFFF;
  reader.Seek(0);
  uint32_t style = 0;
  uint16_t count = 0;
  if (extended) {
    reader.Skip(12);
    style = reader.DWord();
    count = reader.Word();
    reader.Skip(8);
  } else {
    style = reader.DWord();
    reader.Skip(4);
    count = reader.Word();
    reader.Skip(8);
  }
  reader.Field(true);
  reader.Field(true);
  DialogCaption = reader.Text();
  // With DS_SETFONT, font size fields and a face name follow the title, and both are skipped.
  if (style & DS_SETFONT) {
    reader.Skip(extended ? 6 : 2);
    reader.Text();
  }
  for (uint16_t i = 0; i < count; ++i) {
    reader.Align4();
    UINT id = 0;
    if (extended) {
      reader.Skip(20);
      id = reader.DWord();
    } else {
      reader.Skip(16);
      id = reader.Word();
    }
    reader.Field(true);
    const QString title = reader.Field(true);
    // Each item ends with a word giving the length of its extra data, which is skipped as bytes.
    // The class is dropped and the title is kept with its ID; ordinal titles give an empty text.
    reader.Skip(reader.Word());
    items->emplace_back(title, id);
  }
  DialogItems = std::move(items);
}

QString TvelShellDialogStrings::GetString(UINT AID) {
  TvelShellLanguage* table = CurrentCache();
  const QString key = ModuleName + QStringLiteral(",DialogID") + QString::number(DialogID) + QStringLiteral(",ID") +
                      QString::number(AID);
  QString result;
  if (table->TryGetValue(key, result)) return result;
  LoadDialog();
  result.clear();
  // ID 0 means the dialog's caption. An ID not in the template gives an empty text, which is
  // cached too.
  if (AID == 0) {
    result = DialogCaption;
  } else {
    for (const auto& [title, id] : *DialogItems)
      if (id == AID) {
        result = title;
        break;
      }
  }
  table->SetValue(key, result);
  return result;
}

// These are temporary objects; their answers persist in the shared cache.
QString GetShell32String(UINT AID) { return TvelShell32Strings().GetString(AID); }
QString GetUser32String(UINT AID) { return TvelUser32Strings().GetString(AID); }
QString GetShellErrorCodeFormat() { return ShellFixFormatString(GetShell32String(16873)); }

void velShellStringsInitialize() {
  if (!ShellStringCache) ShellStringCache = new TvelShellLanguages;
}

void velShellStringsFinalize() {
  // Modules are freed before the cache is deleted, and the vector itself is released under the
  // lock.
  ShellFreeDataModules();
  delete std::exchange(ShellStringCache, nullptr);
  std::lock_guard lock(GModuleLock);
  GModules.reset();
}
