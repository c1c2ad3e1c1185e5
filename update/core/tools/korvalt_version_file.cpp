// korvalt-version-file: turns a plain version file into its published,
// scrambled form and back, and shows what the update check reads from it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/core/codec_parameters.h"
#include "update/core/text_codec.h"
#include "update/core/utf16_text.h"
#include "update/core/version_file.h"

namespace {

using namespace korvalt;

constexpr const char* kUsage =
    "Usage: korvalt-version-file encode FILE\n"
    "       korvalt-version-file decode FILE\n"
    "       korvalt-version-file check FILE --name NAME --version VERSION [--layout 0|1] [--platform TEXT]\n"
    "\n"
    "encode  writes the published form of the plain text FILE to standard output\n"
    "decode  writes the plain text of the published FILE to standard output\n"
    "check   prints what an update check with NAME and the installed VERSION\n"
    "        reads from the published FILE\n";

// Returns exit status 2 for a wrong command line; failure returns 1 for file or output problems.
int usageError(const std::string& message) {
  std::fprintf(stderr, "korvalt-version-file: %s\n%s", message.c_str(), kUsage);
  return 2;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "korvalt-version-file: %s\n", message.c_str());
  return 1;
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
  // Cleared so that an older error can't be reported for this file; when opening leaves errno at
  // 0, ENOENT stands in.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno != 0 ? errno : ENOENT);
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
  }
  return bytes;
}

void writeOut(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

std::string codePointName(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Abbreviations are found ignoring case and read back in the table's
// spelling, which matters inside the path of a link.
void warnAboutRespelling(const std::string& path, std::u16string_view text, std::u16string_view readBack) {
  // readBack must be at least as long as text, since one index serves both; encodeCommand calls
  // this only after equalsIgnoringCase has accepted the pair.
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == readBack[i]) {
      if (text[i] == u'\n') ++line;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != readBack[end]) ++end;
    // Widen to the whole word so the message names what changes.
    std::size_t begin = i;
    while (begin > 0 && !isWhitespaceOrNewline(text[begin - 1]) && text[begin - 1] != u'/' && text[begin - 1] != u'$' &&
           text[begin - 1] != u':') {
      --begin;
    }
    while (end < text.size() && !isWhitespaceOrNewline(text[end]) && text[end] != u'/' && text[end] != u'$') ++end;
    std::fprintf(stderr, "korvalt-version-file: %s:%zu: warning: \"%s\" reads back as \"%s\"\n", path.c_str(), line,
                 toUtf8(text.substr(begin, end - begin)).c_str(), toUtf8(readBack.substr(begin, end - begin)).c_str());
    // Resumes behind the widened word, so it is reported once; the widening stops before a line
    // feed, which the loop then still counts.
    i = end;
  }
}

int encodeCommand(const std::string& path) {
  std::string error;
  const auto bytes = readWholeFile(path, error);
  if (!bytes) return failure(error);
  const auto text = strictUtf16(*bytes);
  if (!text) return failure(path + " is not valid UTF-8");

  // simpleEncryptText would answer such a character with empty text; testing first lets the
  // message name the character and its line.
  std::size_t line = 1;
  for (const char16_t c : *text) {
    if (c == u'\n') ++line;
    if (c > kCodecInputLimit) {
      return failure(path + ":" + std::to_string(line) + ": the character " + codePointName(c) +
                     " cannot be carried by the version file");
    }
  }
  const std::u16string scrambled = simpleEncryptText(*text, true);
  // The program's decoder refuses anything above the limit, so a character
  // close to it may not be shifted past it.
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    // Offsets run from 1 to 35: U+2FFF at index 0 becomes U+3000 and is refused, while characters
    // up to U+2FDC pass at every index.
    if (scrambled[i] > kCodecInputLimit) {
      // i counts in the text after abbreviation, the same index the offset was added for, so
      // subtracting codecOffset(i) gives the original character back.
      const auto original = static_cast<char32_t>(scrambled[i] - codecOffset(static_cast<std::int64_t>(i)));
      return failure(path + ": the character " + codePointName(original) +
                     " is too close to the codec's limit; the published file could not be read");
    }
  }
  const std::u16string readBack = simpleEncryptText(scrambled, false);
  if (!equalsIgnoringCase(readBack, *text)) {
    return failure(path + " contains an abbreviation token of the codec; it would not read back unchanged");
  }
  warnAboutRespelling(path, *text, readBack);
  writeOut(toUtf8(scrambled));
  return 0;
}

int decodeCommand(const std::string& path) {
  std::string error;
  const auto bytes = readWholeFile(path, error);
  if (!bytes) return failure(error);
  // toUtf16 turns bad UTF-8 into U+FFFD, which lies above the codec's limit, so damaged bytes make
  // the decoding fail as a whole.
  const std::u16string plain = simpleEncryptText(toUtf16(*bytes), false);
  // Empty text is the codec's sign of failure, except for an empty file, which decodes to nothing
  // and succeeds.
  if (plain.empty() && !bytes->empty()) return failure(path + " is not a published version file");
  writeOut(toUtf8(plain));
  return 0;
}

// Shows line feeds as a backslash and an n, so release notes of several lines stay on their one
// output line.
std::string fieldText(std::u16string_view value) {
  std::string out;
  for (const char c : toUtf8(value)) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

int checkCommand(const std::string& path, const std::vector<std::string>& options) {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::string platform;
  int layout = 0;
  // Options come in pairs of name and value; a repeated option overwrites the value given earlier.
  for (std::size_t i = 0; i < options.size(); i += 2) {
    const std::string& option = options[i];
    if (i + 1 >= options.size()) return usageError(option + " needs a value");
    const std::string& value = options[i + 1];
    if (option == "--name") {
      name = value;
    } else if (option == "--version") {
      version = value;
    } else if (option == "--platform") {
      platform = value;
    } else if (option == "--layout") {
      if (value != "0" && value != "1") return usageError("--layout takes 0 or 1");
      layout = value == "1" ? 1 : 0;
    } else {
      return usageError("unknown option " + option);
    }
  }
  if (!name || !version) return usageError("check needs --name and --version");

  std::string error;
  const auto bytes = readWholeFile(path, error);
  if (!bytes) return failure(error);
  // The published text is handed over as read, without decoding here. A result with both flags
  // false is printed as well and the status stays 0, so scripts must read the flags.
  const NoveloErgebnis result =
      parseVersionFile(toUtf16(*bytes), toUtf16(*name), toUtf16(*version), layout, toUtf16(platform));

  std::string out;
  out += std::string("neueVersionVorhanden: ") + (result.neueVersionVorhanden ? "true" : "false") + "\n";
  out += std::string("warDasEineGueltigeDatei: ") + (result.warDasEineGueltigeDatei ? "true" : "false") + "\n";
  out += "newAppVersion: " + fieldText(result.newAppVersion) + "\n";
  out += "newReleaseNotes: " + fieldText(result.newReleaseNotes) + "\n";
  out += "newDownloadURL: " + fieldText(result.newDownloadURL) + "\n";
  out += "newWebsiteForProgram: " + fieldText(result.newWebsiteForProgram) + "\n";
  writeOut(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    writeOut(kUsage);
    return 0;
  }
  if (args.size() < 2) return usageError("a command and a FILE are needed");
  const std::string& command = args[0];
  const std::string& path = args[1];
  int status = 0;
  // encode and decode take exactly one FILE; anything more falls through to the usage error, while
  // check passes the rest on as options.
  if (command == "encode" && args.size() == 2) {
    status = encodeCommand(path);
  } else if (command == "decode" && args.size() == 2) {
    status = decodeCommand(path);
  } else if (command == "check") {
    status = checkCommand(path, std::vector<std::string>(args.begin() + 2, args.end()));
  } else {
    return usageError("unknown command or extra arguments");
  }
  // Output may still sit in the buffer, so a write error such as a full disk can first show here;
  // it overrides the command's own status.
  if (std::fflush(stdout) != 0) return failure(std::string("standard output: ") + std::strerror(errno));
  return status;
}
