/*
 * Turns a caught failure into two strings: a message in the current language and a fixed English
 * identifier. A ConversionError looks both up from its code, while system errors are told apart by
 * their dynamic type, the most derived first. The exception_ptr overloads rethrow what they hold
 * and pass it to the overloads taking a reference, so both ways in give the same answer.
 */
#include "engine/conversion_error.h"

#include <optional>
#include <system_error>

#include "platform/system.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// One table of messages, in the order of the codes.
const char* messageKey(ConversionError::Code code) {
  using C = ConversionError::Code;
  // The keys are returned untranslated. errorDescription passes them through tr, and what() can
  // fall back on one without building a string. A key with a placeholder also needs its code in
  // the list errorDescription checks.
  switch (code) {
    case C::unsupported: return N_("Unsupported format: %@");
    case C::writeFailed: return N_("Writing failed: %@");
    case C::notRIFF: return N_("Not a RIFF file.");
    case C::notWAVE: return N_("The RIFF file is not a WAVE file.");
    case C::badFormatChunk: return N_("The fmt chunk is damaged.");
    case C::missingFormat: return N_("The fmt chunk is missing.");
    case C::missingData: return N_("The data chunk is missing.");
    case C::notAIFF: return N_("Not an AIFF file.");
    case C::missingComm: return N_("The COMM chunk is missing or damaged.");
    case C::missingSound: return N_("The SSND chunk is missing.");
    case C::tooLarge: return N_("The file is too large (max. 4 GB).");
    case C::notRegularFile: return N_("Not a regular file");
    case C::damagedFlac: return N_("The FLAC file is damaged: %@.");
    case C::reservedName: return N_("reserved name on Windows");
  }
  // Reached only by a value that is none of the enumerators; with no default label, a compiler can
  // warn when a new code lacks its case.
  return "";
}

// These names leave through errorCode as string views, so they have to stay literals, and they do
// not pass through tr.
const char* codeName(ConversionError::Code code) {
  using C = ConversionError::Code;
  switch (code) {
    case C::unsupported: return "unsupported";
    case C::writeFailed: return "writeFailed";
    case C::notRIFF: return "notRIFF";
    case C::notWAVE: return "notWAVE";
    case C::badFormatChunk: return "badFormatChunk";
    case C::missingFormat: return "missingFormat";
    case C::missingData: return "missingData";
    case C::notAIFF: return "notAIFF";
    case C::missingComm: return "missingComm";
    case C::missingSound: return "missingSound";
    case C::tooLarge: return "tooLarge";
    case C::notRegularFile: return "notRegularFile";
    case C::damagedFlac: return "damagedFlac";
    case C::reservedName: return "reservedName";
  }
  return "unknown";
}

}  // namespace

ConversionError::ConversionError(Code code, std::string text) : code_(code), text_(std::move(text)) {}

namespace {

// Shared by a writeFailed with a reason and by WriteError, so both read alike: the path first,
// then the system's text.
std::string writeFailedText(const std::string& path, std::error_code reason) {
  return formatText(tr("Writing failed: %@: %@"), {path, platform::errorText(reason)});
}

}  // namespace

std::string ConversionError::errorDescription() const {
  // An error_code of value 0 tests false, so a writeFailed built without a reason goes on to the
  // message that has room for the path alone.
  if (code_ == Code::writeFailed && reason_) return writeFailedText(text_, reason_);
  const std::string message = tr(messageKey(code_));
  // Only these three messages hold a placeholder. An unsupported error with the text "neither WAV
  // nor AIFF" reads, untranslated, "Unsupported format: neither WAV nor AIFF".
  if (code_ == Code::unsupported || code_ == Code::writeFailed || code_ == Code::damagedFlac) {
    return formatText(message, {text_});
  }
  return message;
}

const char* ConversionError::what() const noexcept {
  try {
    // The text is kept in the object because the caller gets a bare pointer into it. The next call
    // of what() on the same object replaces it.
    what_ = errorDescription();
  } catch (...) {
    // Building the text can throw, for instance when memory runs out, and this function is
    // noexcept. The raw key is a literal, so returning it cannot fail.
    return messageKey(code_);
  }
  return what_.c_str();
}

// The reason is left out: two writeFailed errors with the same path are equal even if the system
// gave different reasons.
bool operator==(const ConversionError& a, const ConversionError& b) {
  return a.code() == b.code() && a.text() == b.text();
}

std::string errorMessage(const std::exception& error) {
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) return conversion->errorDescription();
  // Has to come before the system_error test, which a WriteError also passes and which would drop
  // the path from the message.
  if (const auto* write = dynamic_cast<const WriteError*>(&error)) {
    return writeFailedText(write->path1().string(), write->code());
  }
  // filesystem_error derives from system_error; its what() adds paths and a
  // prefix, the code's message is the system's own text.
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return platform::errorText(system->code());
  return error.what();
}

namespace {

// describe applied to the standard exception error holds; otherwise nothing.
template <typename Describe>
auto ofHeld(std::exception_ptr error, Describe describe) -> std::optional<decltype(describe(std::exception()))> {
  // A null pointer skips the rethrow, and a thrown type outside std::exception, such as
  // ConversionCancelled, ends in the empty handler; both give nullopt. describe runs while the
  // exception is alive, so its result must not point into it.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describe(e);
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

std::string errorMessage(std::exception_ptr error) {
  return ofHeld(error, [](const std::exception& e) { return errorMessage(e); }).value_or(tr("Unknown error"));
}

std::string_view errorCode(const std::exception& error) {
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) return codeName(conversion->code());
  // Tested before system_error for the same reason as in errorMessage: a failed write would
  // otherwise be called "readFailed".
  if (dynamic_cast<const WriteError*>(&error) != nullptr) return "writeFailed";
  // Outputs fail as WriteError or writeFailed: any other system error came
  // from reading the source.
  if (dynamic_cast<const std::system_error*>(&error) != nullptr) return "readFailed";
  return "unknown";
}

std::string_view errorCode(std::exception_ptr error) {
  return ofHeld(error, [](const std::exception& e) { return errorCode(e); }).value_or("unknown");
}

}  // namespace korvalt
