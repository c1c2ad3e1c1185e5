// Any downloaded text through the version file's codec and parser, in every
// notes layout and for both platforms: nothing may escape or crash. The input is taken both as the published form and as plain text
// that is first scrambled, so the fuzzer reaches the parser's sections too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "update/core/text_codec.h"
#include "update/core/utf16_text.h"
#include "update/core/version_file.h"

namespace {

// The codec reports rejected texts on standard output; thousands of runs a
// second of that would only slow the search.
const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;

void parseAllWays(const std::u16string& published) {
  for (int layout = 0; layout <= 2; ++layout) {
    for (std::u16string_view platform : {std::u16string_view(), std::u16string_view(u"PC")}) {
      const korvalt::NoveloErgebnis result =
          korvalt::parseVersionFile(published, u"Korvalt", u"1.0", layout, platform);
      (void)result;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)quiet;
  const std::u16string text = korvalt::toUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  parseAllWays(text);
  // Not a round trip: long forms come back in their table spelling.
  const std::u16string published = korvalt::simpleEncryptText(text, true);
  if (!published.empty()) parseAllWays(published);
  return 0;
}
