#pragma once
// Why a conversion produced no usable output.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace korvalt {

class ConversionError : public std::exception {
 public:
  enum class Code {
    unsupported,     // carries a detail text
    writeFailed,     // carries the output path
    notRIFF,
    notWAVE,
    badFormatChunk,
    missingFormat,
    missingData,
    notAIFF,
    missingComm,
    missingSound,
    tooLarge,
    notRegularFile,  // a FIFO, socket or device named like an audio file
    damagedFlac,     // carries what is wrong
    reservedName,    // a name Windows keeps for a device (CON.wav)
  };

  explicit ConversionError(Code code, std::string text = {});

  static ConversionError unsupported(std::string detail) { return ConversionError(Code::unsupported, std::move(detail)); }
  static ConversionError writeFailed(std::string path) { return ConversionError(Code::writeFailed, std::move(path)); }
  // With the system's reason, which the message names after the path.
  static ConversionError writeFailed(std::string path, std::error_code reason) {
    ConversionError error(Code::writeFailed, std::move(path));
    error.reason_ = reason;
    return error;
  }

  Code code() const { return code_; }
  // The detail of `unsupported` and `damagedFlac` or the path of `writeFailed`;
  // empty otherwise.
  const std::string& text() const { return text_; }
  // The system's reason of a `writeFailed`, when known.
  std::error_code reason() const { return reason_; }

  // The message in the current localization, built on every call.
  std::string errorDescription() const;
  const char* what() const noexcept override;

 private:
  Code code_;
  std::string text_;
  std::error_code reason_;
  mutable std::string what_;
};

bool operator==(const ConversionError& a, const ConversionError& b);

// A system error while an output is written, created or put in place: its
// message names the path it concerns as well as the system's reason.
class WriteError : public std::filesystem::filesystem_error {
 public:
  using std::filesystem::filesystem_error::filesystem_error;
};

// The text the log shows for any caught failure: a ConversionError's message,
// "Writing failed: path: reason" for a WriteError, the operating system's own
// description for another system error, what() otherwise.
std::string errorMessage(const std::exception& error);
std::string errorMessage(std::exception_ptr error);

// The stable English identifier of a caught failure, the same in every
// language: a ConversionError's code by its name ("missingData"),
// "writeFailed" for a WriteError, "readFailed" for another system error,
// "unknown" otherwise.
std::string_view errorCode(const std::exception& error);
std::string_view errorCode(std::exception_ptr error);

}  // namespace korvalt
