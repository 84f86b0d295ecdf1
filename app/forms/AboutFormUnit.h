#pragma once
// The About box, and the program's version texts: product name, version
// and company, read once per name from the version table the build makes
// and kept for later questions.
#include <QString>

#include "shell/velShellDialogs.h"

// The value of AName in the program's version table ("ProductName",
// "FileDescription", "ProductVersion", "FileVersion", "CompanyName"); empty
// when the table has no such name. Any thread may ask.
QString GetVersionValue(const QString& AName);
QString GetProductVersion();
// How many times the version table was looked into (each name once).
int VersionTableReads();

class TAboutForm : public TvelShellCustomDialogForm {
public:
  // Made through ShellCreateForm<TAboutForm>(AOwnerWindow).
  explicit TAboutForm(HWND AOwnerWindow);
  HICON GetIcon(int32_t AWidth, int32_t AHeight) override { return LoadStockIcon(4, AWidth, AHeight); }
};
