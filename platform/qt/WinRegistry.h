#pragma once
// The registry of the current user as Qt settings in the native format: the
// key "Software\<organisation>\<application>[\<group>...]" is the QSettings of
// that organisation and application (on Windows the very same registry key),
// deeper keys are its groups. Values keep their registry type through the
// stored Qt type: text is REG_SZ, an integer REG_DWORD, bytes REG_BINARY.
// Only HKEY_CURRENT_USER exists here.
#include "platform/qt/WinTypes.h"

#include <QString>

struct TRegistryKey;
using HKEY = TRegistryKey*;
extern const HKEY HKEY_CURRENT_USER;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE_ACCESS = 0x2001F;  // KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE

// A key below "Software\<organisation>\<application>"; others give 87.
DWORD RegCreateKeyExW(HKEY ARoot, const QString& ASubKey, DWORD AOptions, DWORD AAccess, HKEY* AResult);
// 2 when the key does not exist (nothing is created).
DWORD RegOpenKeyExW(HKEY ARoot, const QString& ASubKey, DWORD AOptions, DWORD AAccess, HKEY* AResult);
DWORD RegCloseKey(HKEY AKey);
// Writes AData as the given type (REG_SZ: UTF-16 up to the first NUL).
DWORD RegSetValueExW(HKEY AKey, const QString& AName, DWORD AType, const void* AData, DWORD ASize);
// The value's bytes: with a null AData only the size; 2 when missing; 234
// (ERROR_MORE_DATA) when ASize is too small.
DWORD RegQueryValueExW(HKEY AKey, const QString& AName, DWORD* AType, void* AData, DWORD* ASize);
