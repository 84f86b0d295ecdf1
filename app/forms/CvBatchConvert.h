#pragma once
// Batch conversion: every picture of a folder, or of the folder list open in
// the main window, converted with the window's writer and settings into a
// destination folder as BMP, PNG, GIF or native files.
//
// TCvBatchThread does the work file by file on a thread of its own, with its
// own copy of the options taken when it is made (it never touches the
// destination component afterwards). The dialog TCvBatchConvertForm collects
// the folders and the format, starts the thread and polls it every 500 ms
// for the progress and the log.
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CvDestEngineOptions.h"
#include "shell/velShellFormEx.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TCvDest;
class TCvDestEngine;
class TCvDestEngineClass;
class TCvBatchWrittenFiles;
class TCvSourceFiles;
class TLabel;
class TvelShellEdit;

// The item index of the dialog's format list.
enum class TCvBatchFormat : uint8_t { bfBmp, bfPng, bfGif, bfNative };

class TCvBatchThread {
public:
  // Starts at once. AFiles: the full names to convert (copied), or null to
  // convert the picture files of ASourceFolder. The writer class and a copy
  // of the options are taken from ADest here, on the caller's thread.
  TCvBatchThread(const std::vector<std::filesystem::path>* AFiles, const std::string& ASourceFolder,
                 const std::string& ADestFolder, const TCvDest& ADest, TCvBatchFormat AFormat);
  // The same with the writer class and the options given directly.
  TCvBatchThread(const std::vector<std::filesystem::path>* AFiles, const std::string& ASourceFolder,
                 const std::string& ADestFolder, const TCvDestEngineClass* AEngineClass,
                 const TCvDestEngineOptions& AOptions, TCvBatchFormat AFormat);
  // Asks the thread to stop and waits for it; files already written stay.
  ~TCvBatchThread();
  TCvBatchThread(const TCvBatchThread&) = delete;
  TCvBatchThread& operator=(const TCvBatchThread&) = delete;

  // The stop request: the file in progress ends at its next check (after
  // the resize, after the conversion, or inside the writer) without a log line.
  void Terminate();
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  bool Finished() const { return FFinished.load(std::memory_order_acquire); }
  void WaitFor();

  // Files done and in the list, and the position and maximum of the whole
  // batch in hundredths of a file (the current file's share included).
  void GetProgress(int32_t& ADone, int32_t& ATotal, int32_t& APosition, int32_t& AMaximum) const;
  // Appends a non-empty line to the log.
  void AddLog(const std::string& AText);
  // Removes and returns the oldest log line; empty when none waits.
  std::string TakeLogLine();

private:
  void Start(const std::vector<std::filesystem::path>* AFiles, const std::string& ASourceFolder,
             const std::string& ADestFolder, const TCvDestEngineOptions& AOptions);
  void Execute();
  void ProcessFile(const std::filesystem::path& AFileName);

  std::vector<std::filesystem::path> FFiles;
  std::filesystem::path FSourceFolder;
  std::filesystem::path FDestFolder;
  const TCvDestEngineClass* FEngineClass;
  std::unique_ptr<TCvDestEngine> FEngine;
  std::unique_ptr<TCvDestEngineOptions> FOptions;
  TCvBatchFormat FFormat;
  // Guards FDone, FTotal and FLog.
  mutable std::mutex FLock;
  int32_t FDone = 0;
  int32_t FTotal = 0;
  std::deque<std::string> FLog;
  // The files written so far (read and written by the thread only).
  std::unique_ptr<TCvBatchWrittenFiles> FWritten;
  TCvDestProgress FProgress;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::thread FThread;
};

class TCvBatchConvertForm : public TvelShellUIForm {
public:
  // ASourceFiles: the window's folder list (its files are converted when it
  // holds any; otherwise the dialog asks for a source folder). ADest: the
  // destination component whose writer and options the batch uses.
  TCvBatchConvertForm(TCvSourceFiles* ASourceFiles, TCvDest* ADest, HWND AOwner = nullptr);
  // Stops the batch and waits for it.
  ~TCvBatchConvertForm() override;

  void UpdateSizes() override;
  void ArrangeControls() override;
  TSize GetContentSize() override;

  // "&Convert": disables the inputs, keeps the folders in the settings and
  // starts the batch.
  void Convert();
  // The 500 ms poll of the running batch.
  void Poll();

  // For the tests and the main window.
  TvelShellEdit* SourceEdit() const { return FSourceEdit; }
  TvelShellEdit* DestEdit() const { return FDestEdit; }
  QPushButton* SourceButton() const { return FSourceButton; }
  QPushButton* DestButton() const { return FDestButton; }
  QComboBox* FormatList() const { return FFormatList; }
  TLabel* ProgressLabel() const { return FProgressLabel; }
  QProgressBar* ProgressBar() const { return FProgressBar; }
  QPlainTextEdit* LogMemo() const { return FLogMemo; }
  QPushButton* ConvertButton() const { return FConvertButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  TCvBatchThread* Thread() const { return FThread.get(); }

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  bool HasSourceRow() const { return FSourceEdit != nullptr; }
  void SelectInto(TvelShellEdit* AEdit, bool AExistingOnly);
  void MoveLogLines();

  TCvSourceFiles* FSourceFiles;
  TCvDest* FDest;
  TLabel* FSourceLabel = nullptr;
  TvelShellEdit* FSourceEdit = nullptr;
  QPushButton* FSourceButton = nullptr;
  TLabel* FDestLabel = nullptr;
  TvelShellEdit* FDestEdit = nullptr;
  QPushButton* FDestButton = nullptr;
  TLabel* FFormatLabel = nullptr;
  QComboBox* FFormatList = nullptr;
  TLabel* FProgressLabel = nullptr;
  QProgressBar* FProgressBar = nullptr;
  QPlainTextEdit* FLogMemo = nullptr;
  QPushButton* FConvertButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  QTimer* FTimer = nullptr;
  std::unique_ptr<TCvBatchThread> FThread;
};
