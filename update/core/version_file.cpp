/*
 * Turns the text of a version file into the answer whether a newer version exists, with its notes
 * and links. The text goes through the codec, is cut at the section marks, and sections that start
 * with the program's name are read by the keys of the chosen platform. Notes gather from every
 * newer section in file order, while version, download link and website come from the highest one.
 * Unusable input or a file without a mark ends early with a default result.
 */
#include "update/core/version_file.h"

#include <vector>

#include "text/catalog.h"
#include "update/core/text_codec.h"
#include "update/core/utf16_text.h"
#include "update/core/version_text.h"

namespace korvalt {

namespace {

constexpr std::u16string_view kSectionMark = u"$APP$:";

// Shown when a newer version comes without notes; translated like the window.
std::u16string defaultNotes() { return toUtf16(trNovelo(NN_("Various minor fixes and improvements"))); }
const std::u16string kRule(62, u'-');

// The piece before the first mark counts as a section too.
std::vector<std::u16string_view> sections(std::u16string_view plain) {
  // The pieces are views into plain, not copies, so the caller must keep that string alive while
  // it uses them.
  std::vector<std::u16string_view> out;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t mark = plain.find(kSectionMark, begin);
    if (mark == std::u16string_view::npos) {
      out.push_back(plain.substr(begin));
      return out;
    }
    out.push_back(plain.substr(begin, mark - begin));
    begin = mark + kSectionMark.size();
  }
}

struct EditionKeys {
  std::u16string_view version;
  std::u16string_view link;
  std::u16string_view notes;
  std::u16string_view label;
};

// The platform is trimmed and its ASCII letters raised first, so " pc " selects the PC keys too.
// The returned views point at literals and stay valid.
EditionKeys editionKeys(std::u16string_view platform) {
  std::u16string upper = trimWhitespaceAndNewlines(platform);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
  }
  EditionKeys keys;
  keys.version = (platform.empty() || upper == u"MAC") ? u"$VERMAC$" : u"$VERPC$";
  if (upper == u"PC") {
    keys.link = u"$URLPC$";
    keys.notes = u"$INFOPC$";
    keys.label = u" PC";
  } else {
    keys.link = u"$URLMAC$";
    keys.notes = u"$INFOMAC$";
    keys.label = u" Mac";
  }
  return keys;
}

}  // namespace

NoveloErgebnis parseVersionFile(const std::optional<std::u16string>& text, std::u16string_view appName,
                                std::u16string_view appVersion, int notesLayout, std::u16string_view platform) {
  // The installed number must be above zero, which also lets the empty best text, counted as 0,
  // lose to any newer version below.
  const std::int64_t installed = versionNumber(appVersion);
  if (trimWhitespaceAndNewlines(appName).empty() || trimWhitespaceAndNewlines(appVersion).empty() ||
      installed <= 0 || !text) {
    return {};
  }
  const std::u16string plain = simpleEncryptText(*text, false);
  const EditionKeys keys = editionKeys(platform);
  if (positionOf(kSectionMark, plain, 1) < 1) return {};

  bool valid = false;
  std::u16string best;
  std::u16string download;
  std::u16string website;
  std::u16string notes;
  bool headerWritten = false;

  for (const std::u16string_view section : sections(plain)) {
    // Case is ignored and only the start of the section is compared, since the keyed values follow
    // the name. One match is enough to make the file valid, even if its version is old.
    if (!startsWithIgnoringCase(section, appName)) continue;
    valid = true;
    const std::u16string ver = valueForKey(keys.version, section);
    const std::int64_t n = versionNumber(ver);
    if (n > installed) {
      const std::u16string site = valueForKey(u"$URLINFO$", section);
      std::u16string info = trimWhitespaceAndNewlines(valueForKey(keys.notes, section));
      const std::u16string link = valueForKey(keys.link, section);
      if (info.empty()) info = defaultNotes();

      if (notesLayout == 0) {
        notes.append(appName).append(u" ").append(ver).append(u"\n");
        notes.append(kRule).append(u"\n");
        notes.append(info).append(u"\n\n");
      } else if (notesLayout == 1) {
        if (!headerWritten) {
          notes.append(appName).append(u" ").append(ver).append(keys.label).append(u"\n");
          notes.append(kRule).append(u"\n");
          headerWritten = true;
        }
        // Every line of the notes becomes a bullet tagged with its version.
        const std::u16string tag = u"   [" + trimWhitespaceAndNewlines(ver) + u"]";
        notes.append(u" \u2022 ");
        // For version 1.2, notes with the lines A and B become " • A   [1.2]" and " • B   [1.2]":
        // the replacement closes each line but the last with the tag, and the append after it
        // closes the last.
        notes.append(trimWhitespaceAndNewlines(replaceAll(info, u"\n", tag + u"\n \u2022 ")));
        notes.append(tag).append(u"\n");
      }

      // Strictly greater, so of two sections with the same number the first keeps its links. The
      // three values are set together to belong to one section.
      if (versionNumber(best) < n) {
        best = ver;
        download = link;
        website = site;
      }
    } else if (website.empty()) {
      // A matching section that is not newer can still supply the product page, which the window
      // offers when the program is up to date. It fills only an empty value; a higher version
      // found later replaces it.
      website = valueForKey(u"$URLINFO$", section);
    }
  }

  NoveloErgebnis result;
  result.warDasEineGueltigeDatei = valid;
  const std::u16string bestTrimmed = trimWhitespaceAndNewlines(best);
  // An empty best means no section was newer. The website is then handed over only for a valid
  // file, and notes and download link stay out of the result.
  if (bestTrimmed.empty() || equalsIgnoringCase(bestTrimmed, trimWhitespaceAndNewlines(appVersion))) {
    if (valid) result.newWebsiteForProgram = website;
    return result;
  }
  result.neueVersionVorhanden = true;
  result.newAppVersion = best;
  result.newReleaseNotes = notes;
  result.newDownloadURL = download;
  result.newWebsiteForProgram = website;
  return result;
}

}  // namespace korvalt
