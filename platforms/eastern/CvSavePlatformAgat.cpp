#include "platforms/eastern/CvSavePlatformAgat.h"

#include <algorithm>
#include <cstring>

#include "core/CvExceptions.h"
#include "platforms/eastern/CvPlatformAgat.h"

namespace CvSavePlatformAgat {

using namespace CvPlatformAgat;

void TCvFilStream::InitFil(int32_t ADataSize, uint8_t AMode, uint8_t AFlags, std::string_view AComment) {
  if (ADataSize < 0 || ADataSize > 0xFFFF) RaiseInternalError();
  SetSize(0);
  SetSize(int64_t(ADataSize) + FilFrameSize);
  SetPosition(0);
  InitFilHeader({GetHeader(), size_t(FilHeaderSize)}, uint16_t(ADataSize));
  InitFilTrailer({GetTrailer(), size_t(FilTrailerSize)}, AMode, AFlags, AComment);
}

uint8_t* TCvFilStream::GetHeader() {
  if (Size() < FilFrameSize) RaiseInternalError();
  return Memory();
}

uint8_t* TCvFilStream::GetTrailer() {
  if (Size() < FilFrameSize) RaiseInternalError();
  return Memory() + Size() - FilTrailerSize;
}

void TCvFilStream::SetFileName(const std::string& AFileName) {
  std::string_view name = AFileName;
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  const std::u16string units = AgatUtf8ToUnits(name);
  uint8_t* header = GetHeader();
  const size_t n = std::min(units.size(), size_t(FilNameSize));
  for (size_t i = 0; i < n; ++i) header[i] = AgatCharToCode(units[i]);
}

}  // namespace CvSavePlatformAgat
