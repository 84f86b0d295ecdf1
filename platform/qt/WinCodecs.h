#pragma once
// The Windows Imaging Component as far as the icon loader uses it: a factory
// that decodes a picture from a COM stream (Qt's image readers stand in for
// the component's decoders) and the conversion of a decoded frame to 32-bit
// BGRA pixels.
#include "platform/qt/WinOle.h"

#include <QImage>

extern const TGUID CLSID_WICImagingFactory;
extern const TGUID IID_IWICImagingFactory;

class IWICImagingFactory : public IUnknown {
public:
  // Decodes frame 0 of the picture that AStream holds from its position.
  virtual HRESULT CreateBitmapFromStream(IStream* AStream, QImage* AFrame) = 0;
};

// Converts AFrame to 32-bit pixels with alpha (blue, green, red, alpha bytes).
using TWICConvertBitmapSource = HRESULT (*)(const QImage& AFrame, QImage* AConverted);
HRESULT WICConvertBitmapSource(const QImage& AFrame, QImage* AConverted);

// Creates the imaging factory for CLSID_WICImagingFactory; REGDB_E_CLASSNOTREG
// for any other class.
HRESULT CoCreateInstance(const TGUID& ACLSID, IUnknown* AOuter, DWORD AContext, const TGUID& AIID, void** AObj);
