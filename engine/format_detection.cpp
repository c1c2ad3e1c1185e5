#include "engine/format_detection.h"

#include <system_error>

#include "engine/conversion_error.h"
#include "engine/mapped_file.h"
#include "text/texts.h"

namespace korvalt {

namespace {

constexpr std::size_t kSignatureBytes = 12;

// Reads up to kSignatureBytes from the start of the file.
std::size_t readSignature(const std::filesystem::path& source, unsigned char (&buffer)[kSignatureBytes]) {
  const SourceFile file = openSourceFile(source);
  return readFileStart(file, source, buffer, kSignatureBytes);
}

bool isCode(const unsigned char* bytes, const char* code) {
  for (int i = 0; i < 4; ++i) {
    // A byte of 0x80 or more never matches, even if code holds the same one.
    if (bytes[i] >= 0x80 || bytes[i] != static_cast<unsigned char>(code[i])) return false;
  }
  return true;
}

// A RIFF form: the plain one, or those only extra formats read.
bool isRiffForm(const unsigned char* bytes, ExtraFormats extra) {
  if (isCode(bytes, "RIFF")) return true;
  return extra == ExtraFormats::read && (isCode(bytes, "RF64") || isCode(bytes, "BW64") || isCode(bytes, "RIFX"));
}

// The whole signature, or false for a file too short or that cannot be read
// (not a regular file among them): such a file is not audio.
bool readSignatureQuietly(const std::filesystem::path& source, unsigned char (&bytes)[kSignatureBytes]) {
  try {
    return readSignature(source, bytes) == kSignatureBytes;
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  } catch (const ConversionError&) {
    return false;
  }
}

}  // namespace

SoundFormat detectFormat(const std::filesystem::path& source, ExtraFormats extra) {
  unsigned char bytes[kSignatureBytes] = {};
  if (readSignature(source, bytes) < kSignatureBytes) throw ConversionError::unsupported(tr("file is too short"));
  if (isRiffForm(bytes, extra)) return SoundFormat::wav;
  if (isCode(bytes, "FORM")) return SoundFormat::aiff;
  if (isCode(bytes, "fLaC")) return SoundFormat::flac;
  throw ConversionError::unsupported(tr("neither WAV nor AIFF"));
}

bool hasAudioSignature(const std::filesystem::path& source, ExtraFormats extra) {
  unsigned char bytes[kSignatureBytes] = {};
  if (!readSignatureQuietly(source, bytes)) return false;
  if (isRiffForm(bytes, extra)) return isCode(bytes + 8, "WAVE");
  return isCode(bytes, "FORM") && (isCode(bytes + 8, "AIFF") || isCode(bytes + 8, "AIFC"));
}

bool hasFlacSignature(const std::filesystem::path& source) {
  unsigned char bytes[kSignatureBytes] = {};
  return readSignatureQuietly(source, bytes) && isCode(bytes, "fLaC");
}

}  // namespace korvalt
