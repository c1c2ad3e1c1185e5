/*
 * Turns a FileDescription into either an indented text block or one entry of a JSON array. The
 * block runs from writeInfoText through writeFacts and writeWarnings straight to the stream, so a
 * long name or comment goes out in pieces. The JSON path owns its description and moves the
 * strings out of it. Its entries are written with an index rising from 0, and writeInfoJsonEnd
 * then gets their count. infoText and infoJson wrap the same writers to return a string.
 */
#include "cli/info_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/json_array.h"
#include "platform/path_text.h"
#include "batch/report_line.h"
#include "engine/summary.h"
#include "text/texts.h"
#include "text/utf8.h"

namespace korvalt::cli {

namespace {

// A long text is made printable and written this many bytes at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;
// Stands for the text in a filled format: a control character, which no
// format holds.
constexpr char kTextMark = '\x1F';

// With these two overloads a 32-bit argument would be ambiguous, which is why callers widen such
// values with std::uint64_t{...}.
std::string number(std::uint64_t value) { return std::to_string(value); }
std::string number(std::int64_t value) { return std::to_string(value); }

// A whole rate drops its fraction, so 44100.0 shows as "44100 Hz"; one like 22050.5 goes through
// doubleText.
std::string rateText(double rate) {
  return (rate == std::floor(rate) ? number(static_cast<std::int64_t>(rate)) : doubleText(rate)) + " Hz";
}

// Zero gets no sign and a negative number brings its own: 5 gives "+5", 0 gives "0", -3 gives
// "-3".
std::string signedNumber(std::int64_t value) { return (value > 0 ? "+" : "") + number(value); }

// What the format calls its markers.
std::string markerText(const FileDescription& file) {
  // A file without a known container gets the general wording too. The switch has no default, so a
  // compiler can warn when a SoundFormat is added.
  if (file.container) {
    switch (*file.container) {
      case SoundFormat::wav:
        return tr("Cue point %@: frame %@");
      case SoundFormat::aiff:
      case SoundFormat::flac:
        break;
    }
  }
  return tr("Marker %@: frame %@");
}

// A missing typeName compares unequal to each of these, so it ends up as the number, as does a
// name not listed here: type 7 shows as "type 7".
std::string loopTypeText(const LoopDescription& loop) {
  if (loop.typeName == "forward") return tr("forward");
  if (loop.typeName == "alternating") return tr("alternating");
  if (loop.typeName == "backward") return tr("backward");
  return formatText(tr("type %@"), {number(std::uint64_t{loop.type})});
}

// Lines of a text stay on one line of the block: a line feed shows as " / ",
// the rest as printableText shows it. Pieces end where a UTF-8 step ends, so
// they show as the whole text would.
void writeOneLine(std::ostream& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // Without a further line feed, find returns npos, the largest value, and the piece limit
    // decides. At a line feed the piece is empty and the step below moves on.
    const std::size_t end = std::min(text.find('\n', at), utf8StepStart(text, at + kPieceBytes));
    out << printableText(text.substr(at, end - at));
    at = end;
    // The piece may have ended at its size limit instead, hence the test. "a\nb" comes out as "a /
    // b".
    if (at < text.size() && text[at] == '\n') {
      out << " / ";
      ++at;
    }
  }
}

void writeLine(std::ostream& out, std::string_view line) { out << "  " << line << '\n'; }

// The line of start followed by format filled with text, the text written
// in pieces rather than copied into the line.
void writeTextLine(std::ostream& out, std::string_view start, std::string_view format, std::string_view text) {
  // Filling in the mark instead of the text shows where the translated format wants it. Only the
  // filled format is searched for marks, so a control character of the same value in start or text
  // does no harm.
  const std::string filled = formatText(format, {std::string(1, kTextMark)});
  const std::string_view rest(filled);
  out << "  " << start;
  std::size_t at = 0;
  // Copes with a mark at any place in the format; a format without one is written as it stands.
  for (std::size_t mark = rest.find(kTextMark); mark != std::string_view::npos; mark = rest.find(kTextMark, at)) {
    out << rest.substr(at, mark - at);
    writeOneLine(out, text);
    at = mark + 1;
  }
  out << rest.substr(at) << '\n';
}

// none and some arrive untranslated, marked with N_ by the caller, and are looked up here.
void writeWarnings(std::ostream& out, const std::vector<std::string>& warnings, const char* none, const char* some) {
  writeLine(out, tr(warnings.empty() ? none : some));
  for (const auto& warning : warnings) writeLine(out, warningLine(warning));
}

// The entry of one file, its strings moved into it.
Json jsonEntry(FileDescription&& file, const ConversionOptions& options) {
  Json entry;
  entry["path"] = pathText(file.path);
  // An empty format leaves out the channels, depth, rate and frames as well, so a reader of the
  // JSON must not count on these keys.
  if (!file.format.empty()) {
    entry["format"] = std::move(file.format);
    entry["channels"] = file.channels;
    entry["bitsPerSample"] = file.bitsPerSample;
    if (file.floatingPoint) entry["floatingPoint"] = true;
    if (!file.form.empty()) entry["form"] = std::move(file.form);
    // Whole rates as integers, the rare others as they are.
    if (file.sampleRate == std::floor(file.sampleRate)) {
      entry["sampleRate"] = static_cast<std::int64_t>(file.sampleRate);
    } else {
      entry["sampleRate"] = file.sampleRate;
    }
    // After an error the frame count is left out, as it is in the text block.
    if (!file.error) entry["frames"] = file.frames;
  }
  for (LoopDescription& loop : file.loops) {
    // The type is a string where it has a name, otherwise the bare number.
    Json type = loop.typeName ? Json(std::move(*loop.typeName)) : Json(loop.type);
    // The first push_back turns the missing key into an array, so a file without loops has no
    // "loops" key. "end" is the first frame after the loop, unlike in the text block, which shows
    // the last frame inside it.
    entry["loops"].push_back(
        {{"start", loop.start}, {"end", loop.end}, {"type", std::move(type)}, {"playCount", loop.playCount}});
  }
  for (MarkerDescription& marker : file.markers) {
    Json item{{"id", marker.id}, {"position", marker.position}};
    if (marker.name) item["name"] = std::move(*marker.name);
    entry["markers"].push_back(std::move(item));
  }
  if (file.instrument) {
    const InstrumentDescription& inst = *file.instrument;
    Json& item = entry["instrument"];
    item["rootKey"] = inst.rootKey;
    item["fineTune"] = inst.fineTune;
    const std::pair<const char*, const std::optional<std::int64_t>*> values[] = {
        {"gain", &inst.gain},         {"lowNote", &inst.lowNote},         {"highNote", &inst.highNote},
        {"lowVelocity", &inst.lowVelocity}, {"highVelocity", &inst.highVelocity},
    };
    // *value tests whether the optional is set and **value reads it, so a gain of 0 is written
    // while an absent gain is not.
    for (const auto& [key, value] : values) {
      if (*value) item[key] = **value;
    }
  }
  // The pointers are to non-const strings so that the loop below can move them out. "text" comes
  // into being with the first one present.
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"title", &file.text.title},
      {"artist", &file.text.artist},
      {"copyright", &file.text.copyright},
      {"comment", &file.text.comment},
  };
  for (const auto& [key, text] : texts) {
    if (*text) entry["text"][key] = std::move(**text);
  }
  for (ChunkEntry& chunk : file.chunks) entry["chunks"].push_back({{"id", std::move(chunk.id)}, {"size", chunk.size}});
  if (file.chunksNotListed > 0) entry["chunksNotListed"] = file.chunksNotListed;
  // Just the list that fits the chosen options is written, whereas the text block shows both.
  auto& warnings = options.namesAndText == NamesAndText::kept ? file.warningsKeepingText : file.warnings;
  if (!warnings.empty()) {
    // The codes are derived from the warnings, so this must come before the list is moved away on
    // the next line.
    Json codes = warningCodes(warnings);
    entry["warnings"] = std::move(warnings);
    entry["warningCodes"] = std::move(codes);
  }
  if (!file.encoding.empty()) entry["encoding"] = std::move(file.encoding);
  if (file.error) entry["error"] = std::move(*file.error);
  if (file.errorCode) entry["errorCode"] = std::move(*file.errorCode);
  return entry;
}

}  // namespace

namespace {

// The lines of what was read, from the format to the chunks.
void writeFacts(std::ostream& out, const FileDescription& file) {
  // Also called for some files with an error, in which case the Frames line is left out.
  const std::string form = file.form.empty() ? std::string() : " (" + file.form + ")";
  const std::string depth = file.floatingPoint ? floatDepthText(file.bitsPerSample) : bitDepthText(file.bitsPerSample);
  writeLine(out, formatText(tr("Format: %@"), {file.format + form + ", " + depth + ", " +
                                                 channelCountText(file.channels) + ", " + rateText(file.sampleRate)}));
  if (!file.error) writeLine(out, formatText(tr("Frames: %@"), {number(file.frames)}));
  for (std::size_t i = 0; i < file.loops.size(); ++i) {
    // loop.end is exclusive: start 100 and end 200 show as "frames 100 to 199". When end is not
    // above start there is no last frame to name, and the loop is shown as empty at its start. A
    // play count of 0 means endless.
    const LoopDescription& loop = file.loops[i];
    const std::string plays = loop.playCount == 0 ? tr("endless")
                                                  : formatText(tr("plays %@ times"), {number(std::uint64_t{loop.playCount})});
    // The last frame, as a loop is usually spoken of.
    const std::string frames = loop.end > loop.start
                                   ? formatText(tr("frames %@ to %@"), {number(loop.start), number(loop.end - 1)})
                                   : formatText(tr("empty at frame %@"), {number(loop.start)});
    writeLine(out, formatText(tr("Loop %@: %@, %@, %@"), {number(std::uint64_t{i + 1}), frames, loopTypeText(loop), plays}));
  }
  for (const MarkerDescription& marker : file.markers) {
    const std::string line = formatText(markerText(file), {number(marker.id), number(marker.position)});
    // The name comes from the file and may be very long, so it is streamed by writeTextLine rather
    // than joined to the line.
    if (marker.name) {
      writeTextLine(out, line, tr(", \"%@\""), *marker.name);
    } else {
      writeLine(out, line);
    }
  }
  if (file.instrument) {
    const InstrumentDescription& inst = *file.instrument;
    std::string line = formatText(tr("Instrument: root key %@, fine tune %@ ct"),
                                  {number(inst.rootKey), signedNumber(inst.fineTune)});
    if (inst.gain) line += formatText(tr(", gain %@ dB"), {signedNumber(*inst.gain)});
    // A range needs both of its ends. With just one set, the block leaves it out, while the JSON
    // entry still carries that one value.
    if (inst.lowNote && inst.highNote) {
      line += formatText(tr(", keys %@ to %@"), {number(*inst.lowNote), number(*inst.highNote)});
    }
    if (inst.lowVelocity && inst.highVelocity) {
      line += formatText(tr(", velocities %@ to %@"), {number(*inst.lowVelocity), number(*inst.highVelocity)});
    }
    writeLine(out, line);
  }
  // N_ only marks the labels for the catalog; tr translates them in the loop, in the localization
  // current at that time.
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {N_("Title: %@"), &file.text.title},
      {N_("Artist: %@"), &file.text.artist},
      {N_("Copyright: %@"), &file.text.copyright},
      {N_("Comment: %@"), &file.text.comment},
  };
  for (const auto& [label, text] : texts) {
    if (*text) writeTextLine(out, "", tr(label), **text);
  }
  std::string chunks;
  for (const ChunkEntry& chunk : file.chunks) {
    if (!chunks.empty()) chunks += ", ";
    // Ids are made printable because their bytes may not be text.
    chunks += printableText(chunk.id) + " (" + number(chunk.size) + ")";
  }
  // A file of endless empty chunks is listed in part, and counted.
  if (file.chunksNotListed > 0) {
    chunks += " " + singularCountText("… and %ld more chunks", "… and %ld more chunk",
                                       static_cast<std::int64_t>(file.chunksNotListed));
  }
  writeLine(out, formatText(tr("Chunks: %@"), {chunks}));
}

}  // namespace

void writeInfoText(std::ostream& out, const FileDescription& file) {
  const std::string path = pathText(file.path);
  // With an error the failure line takes the place of the path line, and the early return leaves
  // out the warnings, since no conversion would get as far as giving them.
  if (file.error) {
    out << failureLine(path, *file.error) << '\n';
    // What a file only extra formats convert holds, and what a refused
    // encoding is called.
    if (!file.format.empty() && (file.floatingPoint || !file.form.empty())) writeFacts(out, file);
    if (!file.encoding.empty()) writeLine(out, formatText(tr("Encoding: %@"), {file.encoding}));
    return;
  }
  out << printableText(path) << '\n';
  writeFacts(out, file);
  writeWarnings(out, file.warnings, N_("A conversion gives no warning."), N_("A conversion warns:"));
  writeWarnings(out, file.warningsKeepingText, N_("With --keep-text it gives no warning."),
                N_("With --keep-text it warns:"));
}

std::string infoText(const FileDescription& file) {
  std::ostringstream out;
  writeInfoText(out, file);
  return std::move(out).str();
}

// Takes the description by value because jsonEntry empties its strings. A caller done with its
// copy can move it in; infoJson passes const elements, which are copied and stay intact.
void writeInfoJsonEntry(std::ostream& out, std::size_t index, FileDescription file, const ConversionOptions& options) {
  writeJsonArrayEntry(out, index, jsonEntry(std::move(file), options));
}

void writeInfoJsonEnd(std::ostream& out, std::size_t count) { writeJsonArrayEnd(out, count); }

std::string infoJson(const std::vector<FileDescription>& files, const ConversionOptions& options) {
  std::ostringstream out;
  for (std::size_t i = 0; i < files.size(); ++i) writeInfoJsonEntry(out, i, files[i], options);
  // Needed for an empty list too: the loop then writes nothing, and this call alone produces the
  // output.
  writeInfoJsonEnd(out, files.size());
  return std::move(out).str();
}

}  // namespace korvalt::cli
