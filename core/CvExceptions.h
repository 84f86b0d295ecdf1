#pragma once
// The program's exceptions. Errors travel as exceptions; there are no error
// codes inside the program.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

// Base of every exception the program raises itself; carries a message.
class Exception : public std::exception {
public:
  Exception() = default;
  explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }

private:
  std::string FMessage;
};

// Silent cancellation: raised when a cancel flag is seen; never shown.
class EAbort : public Exception {
public:
  EAbort() : Exception("Operation aborted") {}
};

// Stream failures: a read or write that could not move the bytes asked for.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
};
class EFileStreamError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EUnknownImageType : public Exception {
public:
  EUnknownImageType() : Exception("Unknown image type") {}
};

class ETooManyColors : public Exception {
public:
  ETooManyColors() : Exception("Too many colors") {}
};

// Selects the warning icon where an error is shown; otherwise an ordinary error.
class EWarning : public Exception {
public:
  using Exception::Exception;
};

// An operating-system error with its code and the system's message text.
class EOSError : public Exception {
public:
  EOSError(uint32_t ACode, std::string AMessage) : Exception(std::move(AMessage)), FCode(ACode) {}
  uint32_t ErrorCode() const noexcept { return FCode; }

private:
  uint32_t FCode;
};

// System error codes the program raises, with the texts the system shows for them.
constexpr uint32_t ERROR_ACCESS_DENIED_CODE = 5;
constexpr uint32_t ERROR_INVALID_DATA_CODE = 13;
constexpr uint32_t ERROR_INVALID_PASSWORD_CODE = 86;
constexpr uint32_t ERROR_INVALID_PARAMETER_CODE = 87;

// Raises EOSError with the system message text of the code.
[[noreturn]] void RaiseOSError(uint32_t ACode);
// The system message text of an OS error code ("" for a code we do not know).
std::string SysErrorMessage(uint32_t ACode);

// Marks a state that cannot occur in a correct program.
[[noreturn]] void RaiseInternalError();

// Raises EAbort when the cancel flag is set (a null flag never cancels).

inline void CheckAbort(const std::atomic<bool>* AAbort) {
  if (AAbort && AAbort->load(std::memory_order_relaxed)) throw EAbort();
}
