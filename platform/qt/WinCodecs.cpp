/*
 * Provides the imaging factory that CoCreateInstance hands out and the frame conversion.
 * CreateBitmapFromStream drains a COM stream into memory and decodes it with QImageReader.
 * WICConvertBitmapSource turns the decoded QImage into ARGB32.
 */
#include "platform/qt/WinCodecs.h"

#include <QBuffer>
#include <QImageReader>

const TGUID CLSID_WICImagingFactory{0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
const TGUID IID_IWICImagingFactory{0xEC5EC8A9, 0xC395, 0x4314, {0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70}};

namespace {

constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = HResult(0x88982F50);
constexpr HRESULT REGDB_E_CLASSNOTREG = HResult(0x80040154);

class TImagingFactory final : public TStandInObject<IWICImagingFactory> {
public:
  // Answers only IUnknown and the factory interface, and adds a reference for each pointer handed
  // out.
  HRESULT QueryInterface(const TGUID& AIID, void** AObj) override {
    if (!AObj) return E_POINTER;
    if (AIID == IID_IUnknown || AIID == IID_IWICImagingFactory) {
      *AObj = static_cast<IWICImagingFactory*>(this);
      AddRef();
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT CreateBitmapFromStream(IStream* AStream, QImage* AFrame) override {
    if (!AStream || !AFrame) return E_POINTER;
    QByteArray data;
    char buffer[65536];
    // Reads 64 KiB at a time until the stream gives 0 bytes or S_FALSE. The bytes of that last
    // read are kept. A negative result is returned as is, and nothing is decoded.
    for (;;) {
      uint32_t read = 0;
      const HRESULT result = AStream->Read(buffer, sizeof(buffer), &read);
      if (result < 0) return result;
      data.append(buffer, read);
      if (read == 0 || result == S_FALSE) break;
    }
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Any data that Qt cannot read reports the component-not-found error.
    if (!reader.read(AFrame)) return WINCODEC_ERR_COMPONENTNOTFOUND;
    return S_OK;
  }
};

}  // namespace

HRESULT WICConvertBitmapSource(const QImage& AFrame, QImage* AConverted) {
  if (!AConverted) return E_POINTER;
  *AConverted = AFrame.convertToFormat(QImage::Format_ARGB32);
  return AConverted->isNull() ? E_FAIL : S_OK;
}

HRESULT CoCreateInstance(const TGUID& ACLSID, IUnknown*, DWORD, const TGUID& AIID, void** AObj) {
  if (!AObj) return E_POINTER;
  *AObj = nullptr;
  // Any class other than the imaging factory fails with the class-not-registered code and leaves
  // the out pointer null.
  if (!(ACLSID == CLSID_WICImagingFactory)) return REGDB_E_CLASSNOTREG;
  TComPtr<IWICImagingFactory> factory(new TImagingFactory);
  return factory->QueryInterface(AIID, AObj);
}
