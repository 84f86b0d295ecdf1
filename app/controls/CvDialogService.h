#pragma once
// The file, folder and colour dialogs the program opens, behind one
// service: Qt's dialogs by default, a scripted one in tests.
#include <QColor>
#include <QString>

#include <string>

class QWidget;

class ICvDialogService {
public:
  virtual ~ICvDialogService() = default;
  // The full colour dialog over AOwner starting at AInitial; false when cancelled.
  virtual bool SelectColor(QWidget* AOwner, const QColor& AInitial, QColor& AColor) = 0;
  // A folder, starting in AStartFolder (an existing one); with
  // AExistingOnly no new folder can be made. Empty when cancelled.
  virtual std::string SelectFolder(QWidget* AOwner, const std::string& AStartFolder, bool AExistingOnly) {
    (void)AOwner, (void)AStartFolder, (void)AExistingOnly;
    return {};
  }
  // A file to open or to save under, with a filter in Qt's form
  // ("Pictures (*.png *.bmp);;All files (*)") and the file name to start
  // with; false when cancelled.
  virtual bool OpenFileName(QWidget* AOwner, const QString& ATitle, const QString& AFilter, QString& AFileName) {
    (void)AOwner, (void)ATitle, (void)AFilter, (void)AFileName;
    return false;
  }
  virtual bool SaveFileName(QWidget* AOwner, const QString& ATitle, const QString& AFilter, QString& AFileName) {
    (void)AOwner, (void)ATitle, (void)AFilter, (void)AFileName;
    return false;
  }
};

// The service in use (Qt's dialogs unless one was set).
ICvDialogService& DialogService();
// Puts AService in use (null: Qt's dialogs again); it is not owned.
void SetDialogService(ICvDialogService* AService);
