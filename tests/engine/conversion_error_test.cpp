/*
 * Fixes the user-visible wording of errors. A ConversionError, made from a bare code or from a
 * factory that carries a text, must read the same through errorDescription(), what() and
 * errorMessage(). errorMessage() also takes foreign exceptions and an exception_ptr, and reduces
 * each to one line of text.
 */
#include "engine/conversion_error.h"
#include "engine/conversion_types.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace korvalt {
namespace {

using Code = ConversionError::Code;

TEST(ConversionError, MessagesOfEveryCase) {
  const struct {
    ConversionError error;
    const char* message;
  } cases[] = {
      {ConversionError::unsupported("floating-point WAV"), "Unsupported format: floating-point WAV"},
      {ConversionError::writeFailed("/tmp/out/Take.aif"), "Writing failed: /tmp/out/Take.aif"},
      {ConversionError(Code::notRIFF), "Not a RIFF file."},
      {ConversionError(Code::notWAVE), "The RIFF file is not a WAVE file."},
      {ConversionError(Code::badFormatChunk), "The fmt chunk is damaged."},
      {ConversionError(Code::missingFormat), "The fmt chunk is missing."},
      {ConversionError(Code::missingData), "The data chunk is missing."},
      {ConversionError(Code::notAIFF), "Not an AIFF file."},
      {ConversionError(Code::missingComm), "The COMM chunk is missing or damaged."},
      {ConversionError(Code::missingSound), "The SSND chunk is missing."},
      {ConversionError(Code::tooLarge), "The file is too large (max. 4 GB)."},
      {ConversionError(Code::reservedName), "reserved name on Windows"},
      // A carried text is plain text, never a second format.
      {ConversionError::unsupported("50% of %@"), "Unsupported format: 50% of %@"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.message);
    // what() returns a C string, so the characters are compared here; EXPECT_EQ would compare two
    // pointers.
    EXPECT_STREQ(c.error.what(), c.message);
    EXPECT_EQ(errorMessage(c.error), c.message);
  }
}

TEST(ErrorMessage, SystemErrorsShowTheSystemsOwnText) {
  // what() of this exception would also hold "open" and the path. The expected text is the error
  // code's message alone, in the wording of the C library.
  const std::filesystem::filesystem_error fsError("open", "/x/y.wav", std::error_code(EACCES, std::generic_category()));
  EXPECT_EQ(errorMessage(fsError), "Permission denied");
  const std::system_error sysError(std::error_code(ENOSPC, std::generic_category()), "write");
  EXPECT_EQ(errorMessage(sysError), "No space left on device");
  // No error code is attached here, so what() is passed on unchanged.
  EXPECT_EQ(errorMessage(std::runtime_error("odd")), "odd");
  // An exception_ptr hides the type of what it holds; the message shows that the ConversionError
  // inside is still recognised.
  EXPECT_EQ(errorMessage(std::make_exception_ptr(ConversionError(Code::tooLarge))), "The file is too large (max. 4 GB).");
}

TEST(ConversionResult, EmptyWarningsByDefault) {
  const ConversionResult result{"/a/b.aif", "16-bit, mono, 44100 Hz", {}};
  EXPECT_TRUE(result.warnings.empty());
}

}  // namespace
}  // namespace korvalt
