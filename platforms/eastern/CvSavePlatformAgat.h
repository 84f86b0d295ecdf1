#pragma once
// The Agat writers' output: the .fil stream, which knows its header and
// trailer and puts the saved file name into the header.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/CvStream.h"

namespace CvSavePlatformAgat {

// A complete .fil file (header, data, trailer) in memory. Its extension is
// the one it was made with: "fil", or "0.fil" and "1.fil" for the frames of
// a two-frame picture.
class TCvFilStream : public TCvStream {
public:
  explicit TCvFilStream(std::string AExtension) : TCvStream(std::move(AExtension)) {}

  // A fresh file of ADataSize zero data bytes with its header and trailer.
  void InitFil(int32_t ADataSize, uint8_t AMode, uint8_t AFlags, std::string_view AComment);
  // The first header byte and the first trailer byte (the stream must hold
  // a whole file: "Internal error" otherwise).
  uint8_t* GetHeader();
  uint8_t* GetTrailer();
  // The name without its last extension (PIC.0 of PIC.0.fil), cut to 30
  // characters, in Agat codes over the front of the name field.
  void SetFileName(const std::string& AFileName) override;
};

}  // namespace CvSavePlatformAgat
