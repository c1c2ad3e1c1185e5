/*
 * Keeps each warning's message and code in one table and looks them up in both directions. A
 * Warning indexes the table directly, which ties its order to the enumeration. A finished text is
 * compared with each translated message in turn, its placeholders acting as wildcards, and the
 * first match gives the code. That works only while the language is the one the text was made in.
 */
#include "engine/warning_kinds.h"

#include <cstddef>

#include "text/texts.h"

namespace korvalt {

namespace {

// message is the English key; N_ only marks it for extraction, and tr translates it at each use.
struct WarningEntry {
  const char* code;
  const char* message;
};

// In the order of the enumeration; a message that could also read as a later
// one comes first.
constexpr WarningEntry kWarnings[] = {
    {"sizeNotSet", N_("The data chunk's size was not set; the samples up to the end of the file were used.")},
    {"sizeNotSet", N_("The SSND chunk's size was not set; the samples up to the end of the file were used.")},
    {"partialFrame", N_("Incomplete last frame discarded.")},
    {"dataShorter", N_("The data chunk contains less data than declared – %@ instead of %@ frames used.")},
    {"dataShorter", N_("The SSND chunk contains less data than declared – %@ instead of %@ frames used.")},
    {"rateRounded", N_("Sample rate of %@ Hz rounded to %@ Hz (WAV only supports whole numbers).")},
    {"samplesInLowBytes",
     N_("The %@-bit samples sit in the low-order bytes of their %@-byte containers; those bytes were used.")},
    {"bitsBelowDepth",
     N_("The samples have bits set below the declared %@ bits; the whole %@-bit containers were kept.")},
    {"charactersReplaced",
     N_("Some names or texts hold characters that AIFF (Mac OS Roman) cannot store – written as \"?\".")},
    {"namesCut", N_("Some marker names are longer than 255 bytes – cut to 255 bytes.")},
    {"loopTypeChanged", N_("Loop %@: AIFF has no backward loops – converted to a forward loop.")},
    {"loopTypeChanged", N_("Loop %@: unknown loop type %@ – converted to a forward loop.")},
    {"loopTypeChanged", N_("%@: unknown play mode %@ – converted to a forward loop.")},
    {"loopInvalid", N_("Loop %@ is invalid (start %@, end %@) – skipped.")},
    {"loopInvalid", N_("%@ is invalid (start %@, end %@) – skipped.")},
    {"playCountDropped", N_("Loop %@: a play count of %@ cannot be stored in AIFF (the loop plays indefinitely).")},
    {"loopsDropped", N_("AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers only.")},
    {"loopMarkersMissing", N_("%@: the associated markers are missing – skipped.")},
    {"loopNamesReset", N_("%@: a WAV loop keeps one name – its markers become \"%@\" and \"%@\" again.")},
    {"namesDropped", N_("Names not carried (their frame is already marked or lies past the end): %@.")},
    {"textsDropped", N_("Texts not carried: %@.")},
    {"charactersDropped", N_("Unreadable characters were dropped from the “%@” text.")},
    {"chunksDropped", N_("Not carried: %@.")},
    {"gainClamped", N_("A gain of %@ dB does not fit into the WAV inst chunk – clamped.")},
    {"chunkRepeated", N_("More than one %@ chunk: only the last one was used.")},
    {"chunkDamaged",
     N_("The MARK chunk's size runs past the end of the file: the rest of the file was read as markers.")},
    {"chunkDamaged",
     N_("A comment's length runs past the end of its COMT chunk: it and the comments after it were not read.")},
    {"chunkDamaged", N_("An adtl %@ entry's size runs over the entries after it: they were not read.")},
    {"chunkDamaged", N_("The %@ chunk's size runs past the end of the file: only the part present was read.")},
};
// Catches a missing or surplus entry, but not two in the wrong order, and relies on chunkDamaged
// staying the last enumerator.
static_assert(std::size(kWarnings) == static_cast<std::size_t>(Warning::chunkDamaged) + 1);

const WarningEntry& entry(Warning warning) { return kWarnings[static_cast<std::size_t>(warning)]; }

// The length of the placeholder "%@" or "%N$@" at format[at], 0 for none.
std::size_t placeholderLength(std::string_view format, std::size_t at) {
  // at must lie inside format, as its character is read before any length check.
  if (format[at] != '%' || at + 1 >= format.size()) return 0;
  if (format[at + 1] == '@') return 2;
  std::size_t i = at + 1;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  // For "%2$@" at 0, i stops at 2 on the "$" and the length is 2 + 2 - 0 = 4. "%ld" has no digits
  // after the percent sign and gives 0.
  if (i == at + 1 || i + 1 >= format.size() || format[i] != '$' || format[i + 1] != '@') return 0;
  return i + 2 - at;
}

// Whether text is format filled in with any texts: each placeholder may
// stand for any run of characters, "%%" for a percent sign. The usual
// wildcard walk: on a mismatch the last placeholder takes one more character.
bool readsAs(std::string_view format, std::string_view text) {
  // f and t are the places reached in format and text. starF is the place just after the last
  // placeholder, starT where the text after its run begins.
  std::size_t f = 0;
  std::size_t t = 0;
  std::size_t starF = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (f < format.size()) {
      if (const std::size_t length = placeholderLength(format, f)) {
        // A placeholder first stands for nothing; the walk comes back to lengthen it when what
        // follows does not match.
        f += length;
        starF = f;
        starT = t;
        continue;
      }
      // "%%" in the format stands for one "%" in the text, so a match moves f by two and t by one.
      const bool percent = format.compare(f, 2, "%%") == 0;
      if (format[f] == text[t]) {
        f += percent ? 2 : 1;
        ++t;
        continue;
      }
    }
    // Reached on a mismatch, or when format is used up before text. Without a placeholder so far
    // nothing can stretch, so the text cannot match.
    if (starF == std::string_view::npos) return false;
    // With format "Loop %@: a" and text "Loop 12: a", starF is 7 and starT 5; "1" and "2" each
    // fail against ":", so starT moves to 7, where the rest matches.
    f = starF;
    t = ++starT;
  }
  // The text is used up, so what is left of format may only be placeholders, each standing for
  // nothing.
  while (f < format.size()) {
    const std::size_t length = placeholderLength(format, f);
    if (length == 0) return false;
    f += length;
  }
  return true;
}

}  // namespace

std::string warningText(Warning warning, const std::vector<std::string>& args) {
  return formatText(tr(entry(warning).message), args);
}

// The view points at a string literal in the table, so it stays valid for the whole run.
std::string_view warningCode(Warning warning) { return entry(warning).code; }

std::string_view warningCode(std::string_view text) {
  // "Loop 2 is invalid (start 5, end 3) – skipped." fits both the entry that begins "Loop %@" and
  // the one that begins "%@"; the earlier one answers.
  for (const WarningEntry& warning : kWarnings) {
    if (readsAs(tr(warning.message), text)) return warning.code;
  }
  return "other";
}

}  // namespace korvalt
