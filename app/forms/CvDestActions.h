#pragma once
// The commands on the conversion result: copy and paste it, save it as
// native files, as BMP, PNG or GIF pictures (extra frames beside it) or as a
// side-by-side sample, choose how the result view shows it, and start the
// batch conversion. Also the rules by which results become files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/forms/CvActions.h"
#include "core/CvBitmap.h"
#include "core/CvPictureCodec.h"

// The result in its own depth and palette as a picture the encoders take
// (the window's, the batch's and the Import dialog's saves alike): rows from
// the top; 32 bits become 24. Every index a pixel uses gets a colour (black
// beyond the colour table, as the views show it), or the encoders would
// refuse what the window shows.
TCvPicture CvDibToPicture(const TCvDIB& ADib);
// The file name of extra frame AIndex of a picture saved as AFileName:
// ".AIndex" before the extension (pic.png: pic.0.png), or appended when
// the name has none.
std::filesystem::path CvFrameFileName(const std::filesystem::path& AFileName, int32_t AIndex);
// The caption part of a native stream: its extension and those of its
// sub-streams, depth first, upper-cased ("RAW" for an empty one), joined by "/".
std::string CvStreamCaption(const TCvStream& AStream);
// The side-by-side sample: white, AResized at the left, AResult at the
// right, 16 pixels apart, each centred vertically.
TCvPicture CvMakeSample(const TBitmap32& AResized, const TBitmap32& AResult);

class TCvDestCopyAction : public TCvDestAction {
public:
  explicit TCvDestCopyAction(QObject* AOwner);
  void DoExecute() override;
};

class TCvDestPasteAction : public TCvDestAction {
public:
  explicit TCvDestPasteAction(QObject* AOwner);
  bool GetEnabled() override;
  void DoExecute() override;
};

// Saves the result picture and its extra frames as BMP.
class TCvDestSaveAsBmpAction : public TCvDestAction {
public:
  explicit TCvDestSaveAsBmpAction(QObject* AOwner);
  void AfterConstruction() override;
  virtual std::string GetExtension() const { return "bmp"; }
  // Index 0: the result picture, index i > 0: extra frame i - 1.
  virtual std::unique_ptr<TCvPicture> CreateGraphic(int32_t AIndex);
  // The bytes of APicture in this format.
  virtual std::vector<uint8_t> Encode(const TCvPicture& APicture, int32_t AIndex) const;
  // How many extra frames are written beside the main file.
  virtual int32_t FrameCount() const;
  void DoExecute() override;
  // Writes the picture and its frames to AFileName (and the frame names).
  void SaveTo(const std::filesystem::path& AFileName);
};

class TCvDestSaveAsPngAction : public TCvDestSaveAsBmpAction {
public:
  using TCvDestSaveAsBmpAction::TCvDestSaveAsBmpAction;
  void AfterConstruction() override;
  std::string GetExtension() const override { return "png"; }
  std::vector<uint8_t> Encode(const TCvPicture& APicture, int32_t AIndex) const override;
};

class TCvDestSaveAsGifAction : public TCvDestSaveAsBmpAction {
public:
  using TCvDestSaveAsBmpAction::TCvDestSaveAsBmpAction;
  void AfterConstruction() override;
  std::string GetExtension() const override { return "gif"; }
  bool GetEnabled() override;
  std::vector<uint8_t> Encode(const TCvPicture& APicture, int32_t AIndex) const override;
};

// The resized source and the result side by side, one PNG file; hidden.
class TCvDestSaveAsSampleAction : public TCvDestSaveAsPngAction {
public:
  using TCvDestSaveAsPngAction::TCvDestSaveAsPngAction;
  void AfterConstruction() override;
  bool GetEnabled() override;
  bool GetVisible() override { return false; }
  std::unique_ptr<TCvPicture> CreateGraphic(int32_t AIndex) override;
  int32_t FrameCount() const override { return 0; }
};

// One native stream of the result with its sub-streams.
class TCvDestSaveAsScrAction : public TCvDestAction {
public:
  TCvDestSaveAsScrAction(QObject* AOwner, int32_t AStreamIndex);
  int32_t StreamIndex() const { return FStreamIndex; }
  TCvStream* Stream() const;
  bool GetEnabled() override;
  bool GetVisible() override { return GetEnabled(); }
  QString GetCaption() override;
  void DoExecute() override;

private:
  int32_t FStreamIndex;
};

class TCvDestViewZoomAction : public TCvDestAction {
public:
  TCvDestViewZoomAction(QObject* AOwner, int32_t AZoomFactor);
  int32_t ZoomFactor() const { return FZoomFactor; }
  bool GetChecked() override;
  void DoExecute() override;

private:
  int32_t FZoomFactor;
};

class TCvDestViewNativePARAction : public TCvDestAction {
public:
  explicit TCvDestViewNativePARAction(QObject* AOwner);
  bool GetChecked() override;
  void DoExecute() override;
};

class TCvDestViewNativeImageAction : public TCvDestAction {
public:
  explicit TCvDestViewNativeImageAction(QObject* AOwner);
  bool GetEnabled() override;
  bool GetChecked() override;
  void DoExecute() override;
};

// Batch conversion with the window's current mode and settings. Enabled
// whenever a destination is linked.
class TCvBatchConvertAction : public TCvDestAction {
public:
  explicit TCvBatchConvertAction(QObject* AOwner);
  bool GetEnabled() override { return Dest(); }
  void DoExecute() override;
  // Shows the batch dialog modally for the folder list and the destination;
  // tests put a stand-in here.
  static std::function<void(QWidget* AOwner, TCvSourceFiles* AFiles, TCvDest* ADest)> RunDialog;
};
