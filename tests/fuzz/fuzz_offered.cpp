// Picture bytes another program offers by paste or drop, read as the
// window reads them (CvReadOfferedData into a TCvSource), on an offscreen
// Qt application started as the program starts before its window. The
// first byte picks the type the bytes are offered as (PNG, BMP, JPEG, GIF);
// the seeds are small pictures of each type with that byte in front:
//   scripts/fuzz fuzz_offered <new corpus folder> tests/fuzz/offered_seeds -rss_limit_mb=4096
// (a picture at the size limit, held by Qt, as a bitmap and by both
// sources, peaks at 1.4 GB: too near the default 2 GB once the corpus and
// the sanitizer's caches are counted).
// Besides any sanitizer report, a finding is: an error shown as a code
// instead of words; anything but the program's Exception escaping; a
// picture taken that is larger than Open takes; a picture taken whose bytes
// Open refuses.
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <span>
#include <string>
#include <typeinfo>

#include "app/CvStartUp.h"
#include "app/controls/CvSource.h"
#include "app/forms/CvActions.h"
#include "app/forms/CvCustomPaletteDialog.h"
#include "app/forms/LoadScrFormUnit.h"
#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"
#include "core/CvThreadJob.h"
#include "platform/qt/WinOle.h"
#include "shell/velShellBaseExtension.h"
#include "shell/velShellDialogs.h"

namespace {

const char* const OfferedTypes[] = {"image/png", "image/bmp", "image/jpeg", "image/gif"};

const QString QtImageType = QStringLiteral("application/x-qt-image");

// Data as Qt's clipboard and drops give another program's picture file:
// the file under its type, and an image decoded from the first picture
// type offered (PNG first) only when one is asked for.
class TOfferedData final : public QMimeData {
public:
  QStringList formats() const override { return QMimeData::formats() << QtImageType; }
  bool hasFormat(const QString& AType) const override {
    return AType == QtImageType || QMimeData::hasFormat(AType);
  }

protected:
  QVariant retrieveData(const QString& AType, QMetaType AMetaType) const override {
    if (AType != QtImageType) return QMimeData::retrieveData(AType, AMetaType);
    QList<QByteArray> types = QImageReader::supportedMimeTypes();
    std::stable_partition(types.begin(), types.end(), [](const QByteArray& AName) { return AName == "image/png"; });
    for (const QByteArray& type : types) {
      const QByteArray bytes = data(QString::fromLatin1(type));
      if (!bytes.isEmpty()) return QImage::fromData(bytes);
    }
    return QVariant();
  }
};

[[noreturn]] void Finding(const char* AWhat, const std::string& ADetail) {
  std::fprintf(stderr, "fuzz_offered: %s: %s\n", AWhat, ADetail.c_str());
  std::abort();
}

std::string SizeText(const TBitmap32& APicture) {
  return std::to_string(APicture.Width()) + " x " + std::to_string(APicture.Height());
}

}  // namespace

// The program's start-up before its window (app/main.cpp), but for the
// writers' option panels, which nothing read here reaches.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // As in the other targets (FuzzOneProcessor.cpp): jobs split over the pool
  // would fight over the fuzzer's coverage counters.
  SetProcessorCountForTesting(1);
  StartUpProgram();
  // Qt takes the options it knows out of its arguments: it gets none of the
  // fuzzer's.
  static int argc = 1;
  static char name[] = "fuzz_offered";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  InitializeImageReaders();
  // Qt's image readers warn of every damaged picture on standard error,
  // thousands a minute here, burying the fuzzer's own lines.
  qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
    if (AType == QtCriticalMsg || AType == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(AMessage));
  });
  RegisterCustomPaletteDialog();
  InstallImportDialog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // No upper bound: a whole picture file at the size limit is an input too.
  if (ASize < 1) return 0;
  const std::span<const uint8_t> bytes(AData + 1, ASize - 1);
  TOfferedData offered;
  offered.setData(QString::fromLatin1(OfferedTypes[AData[0] % std::size(OfferedTypes)]),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  TCvSource pasted;
  try {
    CvReadOfferedData(&offered, "Invalid offered picture: its data cannot be read",
                      [&](auto* AOffered) { pasted.LoadFromDataObject(AOffered); });
  } catch (const Exception& E) {
    // What the message box would show.
    const std::string shown = ShellExceptionText(E, nullptr).toStdString();
    if (dynamic_cast<const EOleSysError*>(&E) || shown.starts_with("Error 0x"))
      Finding("an error code instead of words", std::string(typeid(E).name()) + ": " + shown);
  } catch (const std::exception& E) {
    // std::bad_alloc too: an allocation the sanitizer or the fuzzer's
    // malloc limit refuses ends the run before one could be thrown, so one
    // caught here was thrown by the code itself.
    Finding("not the program's exception", std::string(typeid(E).name()) + ": " + E.what());
  } catch (...) {
    Finding("not the program's exception", "unknown");
  }

  // Open is run whether or not the paste took the picture: its own
  // decoders are instrumented, Qt's are not, and how far Open gets in
  // the bytes is what leads the fuzzer to pictures the two read apart.
  TCvSource opened;
  std::string refusal;
  try {
    opened.LoadFromStream("fuzz", bytes);
  } catch (const Exception& E) {
    refusal = E.Message();
  }
  const TBitmap32* picture = pasted.Picture();
  if (!picture) return 0;
  if (int64_t(picture->Width()) * picture->Height() > CvMaxPicturePixels)
    Finding("a picture larger than Open takes was taken", SizeText(*picture));
  if (!opened.Picture())
    Finding("a picture Open refuses was taken", SizeText(*picture) + " taken; Open: " + refusal);
  return 0;
}
