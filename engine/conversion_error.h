#pragma once
// Why a conversion produced no usable output.

#include <exception>
#include <string>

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
  };

  explicit ConversionError(Code code, std::string text = {});

  static ConversionError unsupported(std::string detail) { return ConversionError(Code::unsupported, std::move(detail)); }
  static ConversionError writeFailed(std::string path) { return ConversionError(Code::writeFailed, std::move(path)); }

  Code code() const { return code_; }
  // The detail of `unsupported` or the path of `writeFailed`; empty otherwise.
  const std::string& text() const { return text_; }

  // The message in the current localization, built on every call.
  std::string errorDescription() const;
  const char* what() const noexcept override;

 private:
  Code code_;
  std::string text_;
  mutable std::string what_;
};

bool operator==(const ConversionError& a, const ConversionError& b);

// The text the log shows for any caught failure: a ConversionError's message,
// the operating system's own description for a system error, what() otherwise.
std::string errorMessage(const std::exception& error);
std::string errorMessage(std::exception_ptr error);

}  // namespace korvalt
