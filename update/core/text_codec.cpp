#include "update/core/text_codec.h"

#include <cstdio>

#include "update/core/codec_parameters.h"
#include "update/core/utf16_text.h"

namespace korvalt {

namespace {

void reportBinaryText() {
  std::fputs(
      "Sorry, this text encoder / decoder is only suitable for simple text files. It is not suitable for binary "
      "files!\n",
      stdout);
  std::fflush(stdout);
}

void reportInvalidValue(std::int64_t value) {
  const std::string line = "simpleEncryptText: ungültiger Zeichenwert " + std::to_string(value) + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

std::int64_t codecOffset(std::int64_t index) {
  std::int64_t offset = kCodecOffsetConstant;
  for (const CodecCounter& counter : kCodecCounters) offset += counter.weight * (index % counter.period);
  return offset;
}

std::u16string simpleEncryptText(std::u16string_view text, bool encode) {
  std::u16string input;
  if (encode) {
    input = std::u16string(text);
    for (const Abbreviation& row : abbreviationTable) input = replaceAllIgnoringCase(input, row.longForm, row.token);
  } else {
    input = std::u16string(text);
  }
  if (input.empty()) return {};

  std::u16string output;
  output.reserve(input.size());
  // Every accepted character lies in the Basic Multilingual Plane below the
  // surrogates, so code units and scalars coincide; a surrogate is above the
  // limit and stops the walk at once.
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char16_t c = input[i];
    if (c > kCodecInputLimit) {
      reportBinaryText();
      return {};
    }
    const std::int64_t offset = codecOffset(static_cast<std::int64_t>(i));
    const std::int64_t shifted = encode ? c + offset : c - offset;
    if (shifted < 0 || shifted > 0x10FFFF || (shifted >= 0xD800 && shifted <= 0xDFFF)) {
      reportInvalidValue(shifted);
      return {};
    }
    // Shifted values stay below kCodecInputLimit + kCodecLargestOffset, far
    // from the surrogates, so one code unit holds each.
    output += static_cast<char16_t>(shifted);
  }

  if (!encode) {
    for (const Abbreviation& row : abbreviationTable) output = replaceAllIgnoringCase(output, row.token, row.longForm);
  }
  return output;
}

}  // namespace korvalt
