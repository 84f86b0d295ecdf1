/*
 * Maps registry calls on HKEY_CURRENT_USER to QSettings. OpenKey parses the subkey path into an
 * organisation, an application and a group, and each opened key owns its own QSettings together
 * with that group, so a value name becomes "group/name". Keys must be closed with RegCloseKey,
 * which syncs and frees them. Each write also syncs at once and reports the QSettings status.
 */
#include "platform/qt/WinRegistry.h"

#include <QSettings>

#include <cstring>
#include <memory>

struct TRegistryKey {
  // The static root has no settings, so value calls made on HKEY_CURRENT_USER itself fail with
  // ERROR_INVALID_HANDLE.
  std::unique_ptr<QSettings> Settings;  // null for the root
  QString Group;
};

namespace {
TRegistryKey GCurrentUser;

constexpr DWORD ERROR_MORE_DATA = 234;

// Splits "Software\Org\App\Group..." into the settings and the group path.
bool ParseKey(const QString& ASubKey, QString& AOrganisation, QString& AApplication, QString& AGroup) {
  // Empty parts are dropped, so doubled or trailing backslashes are harmless; e.g.
  // "Software\Org\App\A\B" gives organisation Org, application App and group "A/B".
  const QStringList parts = ASubKey.split(u'\\', Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0) return false;
  AOrganisation = parts[1];
  AApplication = parts[2];
  AGroup = parts.mid(3).join(u'/');
  return true;
}

bool KeyExists(QSettings& ASettings, const QString& AGroup) {
  // A key exists only if at least one value lies at or below it, so a group with no values counts
  // as missing.
  if (AGroup.isEmpty()) return !ASettings.allKeys().isEmpty();
  ASettings.beginGroup(AGroup);
  const bool exists = !ASettings.allKeys().isEmpty();
  ASettings.endGroup();
  return exists;
}

DWORD OpenKey(HKEY ARoot, const QString& ASubKey, bool ACreate, HKEY* AResult) {
  if (!AResult) return ERROR_INVALID_PARAMETER;
  *AResult = nullptr;
  if (ARoot != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  QString organisation, application, group;
  if (!ParseKey(ASubKey, organisation, application, group)) return ERROR_INVALID_PARAMETER;
  auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
  // Creating a key writes nothing, so a created key that still has no values is reported missing
  // by a later open.
  if (!ACreate && !KeyExists(*settings, group)) return ERROR_FILE_NOT_FOUND;
  *AResult = new TRegistryKey{std::move(settings), group};
  return ERROR_SUCCESS;
}

QString ValuePath(HKEY AKey, const QString& AName) {
  return AKey->Group.isEmpty() ? AName : AKey->Group + u'/' + AName;
}
}  // namespace

const HKEY HKEY_CURRENT_USER = &GCurrentUser;

DWORD RegCreateKeyExW(HKEY ARoot, const QString& ASubKey, DWORD, DWORD, HKEY* AResult) {
  return OpenKey(ARoot, ASubKey, true, AResult);
}

DWORD RegOpenKeyExW(HKEY ARoot, const QString& ASubKey, DWORD, DWORD, HKEY* AResult) {
  return OpenKey(ARoot, ASubKey, false, AResult);
}

DWORD RegCloseKey(HKEY AKey) {
  // The root is a static object, not allocated, so it is never deleted.
  if (!AKey || AKey == HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
  AKey->Settings->sync();
  delete AKey;
  return ERROR_SUCCESS;
}

DWORD RegSetValueExW(HKEY AKey, const QString& AName, DWORD AType, const void* AData, DWORD ASize) {
  if (!AKey || !AKey->Settings) return ERROR_INVALID_HANDLE;
  if (ASize && !AData) return ERROR_INVALID_PARAMETER;
  QVariant value;
  switch (AType) {
    case REG_SZ: {
      // ASize counts bytes and is halved to UTF-16 units, dropping an odd last byte; e.g. "ab\0"
      // sent with size 6 stores "ab".
      QString text(reinterpret_cast<const QChar*>(AData), qsizetype(ASize / 2));
      if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
      value = text;
      break;
    }
    case REG_DWORD: {
      if (ASize != 4) return ERROR_INVALID_PARAMETER;
      uint32_t number;
      // memcpy reads the four bytes whatever the alignment of AData.
      std::memcpy(&number, AData, 4);
      value = number;
      break;
    }
    case REG_BINARY: value = QByteArray(static_cast<const char*>(AData), qsizetype(ASize)); break;
    default: return ERROR_INVALID_PARAMETER;
  }
  AKey->Settings->setValue(ValuePath(AKey, AName), value);
  AKey->Settings->sync();
  // sync() runs first so that a failed write shows in status() and comes back as
  // ERROR_ACCESS_DENIED.
  return AKey->Settings->status() == QSettings::NoError ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD RegQueryValueExW(HKEY AKey, const QString& AName, DWORD* AType, void* AData, DWORD* ASize) {
  if (!AKey || !AKey->Settings) return ERROR_INVALID_HANDLE;
  const QVariant value = AKey->Settings->value(ValuePath(AKey, AName));
  if (!value.isValid()) return ERROR_FILE_NOT_FOUND;
  QByteArray bytes;
  DWORD type = REG_SZ;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      type = REG_DWORD;
      // Every integer type is reported as a 4-byte REG_DWORD.
      const uint32_t number = value.toUInt();
      bytes = QByteArray(reinterpret_cast<const char*>(&number), 4);
      break;
    }
    case QMetaType::QByteArray:
      type = REG_BINARY;
      bytes = value.toByteArray();
      break;
    default: {
      const QString text = value.toString();
      // Text is returned as UTF-16 with its NUL counted; e.g. "ab" is 6 bytes.
      bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
      break;
    }
  }
  if (AType) *AType = type;
  // Without ASize only the type can be asked for, and passing AData then is an error.
  if (!ASize) return AData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD available = *ASize;
  *ASize = DWORD(bytes.size());
  if (!AData) return ERROR_SUCCESS;
  if (available < DWORD(bytes.size())) return ERROR_MORE_DATA;
  std::memcpy(AData, bytes.constData(), size_t(bytes.size()));
  return ERROR_SUCCESS;
}
