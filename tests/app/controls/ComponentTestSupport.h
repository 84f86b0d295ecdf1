#pragma once
// Helpers of the component tests: small picture files made with our own
// encoders, files in a temporary folder, reading the clipboard's picture,
// and closing the message boxes that an event handler under test shows.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/controls/MessageBoxWatch.h"
#include "core/CvPictureCodec.h"
#include "platform/CvBitmap32.h"
#include "shell/velShellDialogs.h"

namespace components {

using Bytes = std::vector<uint8_t>;

// A 4 x 2 picture of four colours, 4 bits per pixel: red, green, blue,
// white in the top row and the same mirrored below.
inline TCvPicture FourColorPicture() {
  TCvPicture picture(4, 2, 4);
  picture.Palette() = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  picture.ScanLine(0)[0] = 0x01;
  picture.ScanLine(0)[1] = 0x23;
  picture.ScanLine(1)[0] = 0x32;
  picture.ScanLine(1)[1] = 0x10;
  return picture;
}

// A W x H 24-bit picture of one colour.
inline TCvPicture SolidPicture(int32_t AWidth, int32_t AHeight, uint8_t AR, uint8_t AG, uint8_t AB) {
  TCvPicture picture(AWidth, AHeight, 24);
  for (int32_t y = 0; y < AHeight; ++y)
    for (int32_t x = 0; x < AWidth; ++x) {
      picture.ScanLine(y)[3 * x] = AB;
      picture.ScanLine(y)[3 * x + 1] = AG;
      picture.ScanLine(y)[3 * x + 2] = AR;
    }
  return picture;
}

inline void WriteFile(const std::filesystem::path& AFileName, const Bytes& ABytes) {
  std::ofstream file(AFileName, std::ios::binary);
  file.write(reinterpret_cast<const char*>(ABytes.data()), std::streamsize(ABytes.size()));
}

// A PNG whose signature is right and whose data stops in its header chunk.
inline Bytes BrokenPng() {
  Bytes bytes = EncodePng(FourColorPicture().View());
  bytes.resize(20);
  return bytes;
}

// Takes blocks of ASize bytes and fills them, as the program's next
// allocations would: memory of that size freed just before is handed out
// again (outside AddressSanitizer, whose quarantine holds it back). Keep
// them while reading what might still point into the freed memory.
inline std::vector<Bytes> ReuseFreedMemory(size_t ASize) {
  std::vector<Bytes> blocks;
  for (uint8_t i = 0; i < 16; ++i) blocks.emplace_back(ASize, uint8_t(0xA5 ^ i));
  return blocks;
}

// The clipboard's picture, every pixel read by this code. The sanitizers
// check these reads; they do not see Qt's own (its libraries are not
// instrumented), and freed pixels stay intact in their quarantine, so a
// picture over freed memory reads right through Qt.
inline TBitmap32 ClipboardPicture() {
  const QImage image = QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  TBitmap32 picture(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::copy(row, row + image.width(), picture.ScanLine(y));
  }
  return picture;
}

// Closes every shell message box that shows from now on with OK, counting
// them; stops when destroyed. Boxes are expected meanwhile.
class TBoxCloser {
public:
  TBoxCloser() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* box = dynamic_cast<TvelShellMessageBoxForm*>(QApplication::activeModalWidget())) {
        if (box->isVisible() && box != FLast.data()) {
          FLast = box;
          ++FCount;
          FTexts.push_back(BoxText(*box));
          box->SetModalResult(1);
        }
      }
    });
    FTimer.start();
  }
  int Count() const { return FCount; }
  // What each box said (BoxText), in order.
  const std::vector<std::string>& Texts() const { return FTexts; }

private:
  TBoxesExpected FExpected;
  QTimer FTimer;
  // Cleared when the box is gone, so a new box at the same address counts.
  QPointer<QWidget> FLast;
  int FCount = 0;
  std::vector<std::string> FTexts;
};

}  // namespace components
