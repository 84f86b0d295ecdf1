// Any input must end in a picture or a clean Exception; anything else
// (a sanitizer report, another exception type) is a finding.
#include <cstddef>
#include <cstdint>

#include "core/CvExceptions.h"
#include "core/CvPictureCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  try {
    DecodeBmp({AData, ASize});
  } catch (const Exception&) {
  }
  return 0;
}
