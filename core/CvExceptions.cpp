/*
 * Raises internal and operating-system errors; a system code becomes its message text.
 */
#include "core/CvExceptions.h"

void RaiseInternalError() { throw Exception("Internal error"); }

std::string SysErrorMessage(uint32_t ACode) {
  switch (ACode) {
    case ERROR_ACCESS_DENIED_CODE: return "Access is denied.";
    case ERROR_INVALID_DATA_CODE: return "The data is invalid.";
    case ERROR_INVALID_PASSWORD_CODE: return "The specified network password is not correct.";
    case ERROR_INVALID_PARAMETER_CODE: return "The parameter is incorrect.";
    default: return "";
  }
}

void RaiseOSError(uint32_t ACode) {
  std::string msg = SysErrorMessage(ACode);
  // SysErrorMessage answers an empty string for a code it does not know, so the text then carries
  // the number instead.
  if (msg.empty()) msg = "System Error.  Code: " + std::to_string(ACode) + ".";
  throw EOSError(ACode, msg);
}
