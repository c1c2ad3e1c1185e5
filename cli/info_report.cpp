#include "info_report.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "path_text.h"
#include "report_line.h"
#include "summary.h"
#include "texts.h"

namespace korvalt::cli {

namespace {

using Json = nlohmann::ordered_json;

std::string number(std::uint64_t value) { return std::to_string(value); }
std::string number(std::int64_t value) { return std::to_string(value); }

std::string rateText(double rate) {
  return (rate == std::floor(rate) ? number(static_cast<std::int64_t>(rate)) : doubleText(rate)) + " Hz";
}

std::string signedNumber(std::int64_t value) { return (value > 0 ? "+" : "") + number(value); }

// What the format calls its markers.
std::string markerText(const FileDescription& file) {
  if (file.container) {
    switch (*file.container) {
      case SoundFormat::wav:
        return tr("Cue point %@: frame %@");
      case SoundFormat::aiff:
        break;
    }
  }
  return tr("Marker %@: frame %@");
}

std::string loopTypeText(const LoopDescription& loop) {
  if (loop.typeName == "forward") return tr("forward");
  if (loop.typeName == "alternating") return tr("alternating");
  if (loop.typeName == "backward") return tr("backward");
  return formatText(tr("type %@"), {number(std::uint64_t{loop.type})});
}

// Lines of a text stay on one line of the block.
std::string oneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += c == '\n' ? std::string(" / ") : std::string(1, c);
  return printableText(line);
}

void addLine(std::string& block, const std::string& line) { block += "  " + line + "\n"; }

void addWarnings(std::string& block, const std::vector<std::string>& warnings, const char* none, const char* some) {
  addLine(block, tr(warnings.empty() ? none : some));
  for (const auto& warning : warnings) block += "  " + warningLine(warning) + "\n";
}

}  // namespace

std::string infoText(const FileDescription& file) {
  const std::string path = pathText(file.path);
  if (file.error) return failureLine(path, *file.error) + "\n";
  std::string block = printableText(path) + "\n";
  addLine(block, formatText(tr("Format: %@"), {file.format + ", " + bitDepthText(file.bitsPerSample) + ", " +
                                                  channelCountText(file.channels) + ", " + rateText(file.sampleRate)}));
  addLine(block, formatText(tr("Frames: %@"), {number(file.frames)}));
  for (std::size_t i = 0; i < file.loops.size(); ++i) {
    const LoopDescription& loop = file.loops[i];
    const std::string plays = loop.playCount == 0 ? tr("endless")
                                                  : formatText(tr("plays %@ times"), {number(std::uint64_t{loop.playCount})});
    // The last frame, as a loop is usually spoken of.
    const std::string frames = loop.end > loop.start
                                   ? formatText(tr("frames %@ to %@"), {number(loop.start), number(loop.end - 1)})
                                   : formatText(tr("empty at frame %@"), {number(loop.start)});
    addLine(block, formatText(tr("Loop %@: %@, %@, %@"), {number(std::uint64_t{i + 1}), frames, loopTypeText(loop), plays}));
  }
  for (const MarkerDescription& marker : file.markers) {
    std::string line = formatText(markerText(file), {number(marker.id), number(marker.position)});
    if (marker.name) line += formatText(tr(", \"%@\""), {oneLine(*marker.name)});
    addLine(block, line);
  }
  if (file.instrument) {
    const InstrumentDescription& inst = *file.instrument;
    std::string line = formatText(tr("Instrument: root key %@, fine tune %@ ct"),
                                  {number(inst.rootKey), signedNumber(inst.fineTune)});
    if (inst.gain) line += formatText(tr(", gain %@ dB"), {signedNumber(*inst.gain)});
    if (inst.lowNote && inst.highNote) {
      line += formatText(tr(", keys %@ to %@"), {number(*inst.lowNote), number(*inst.highNote)});
    }
    if (inst.lowVelocity && inst.highVelocity) {
      line += formatText(tr(", velocities %@ to %@"), {number(*inst.lowVelocity), number(*inst.highVelocity)});
    }
    addLine(block, line);
  }
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {N_("Title: %@"), &file.text.title},
      {N_("Artist: %@"), &file.text.artist},
      {N_("Copyright: %@"), &file.text.copyright},
      {N_("Comment: %@"), &file.text.comment},
  };
  for (const auto& [label, text] : texts) {
    if (*text) addLine(block, formatText(tr(label), {oneLine(**text)}));
  }
  std::string chunks;
  for (const ChunkEntry& chunk : file.chunks) {
    if (!chunks.empty()) chunks += ", ";
    chunks += printableText(chunk.id) + " (" + number(chunk.size) + ")";
  }
  // A file of endless empty chunks is listed in part, and counted.
  if (file.chunksNotListed > 0) {
    chunks += " " + countText("… and %ld more chunks", static_cast<std::int64_t>(file.chunksNotListed));
  }
  addLine(block, formatText(tr("Chunks: %@"), {chunks}));
  addWarnings(block, file.warnings, N_("A conversion gives no warning."), N_("A conversion warns:"));
  addWarnings(block, file.warningsKeepingText, N_("With --keep-text it gives no warning."),
              N_("With --keep-text it warns:"));
  return block;
}

std::string infoJson(const std::vector<FileDescription>& files, const ConversionOptions& options) {
  Json all = Json::array();
  for (const FileDescription& file : files) {
    Json entry;
    entry["path"] = pathText(file.path);
    if (!file.format.empty()) {
      entry["format"] = file.format;
      entry["channels"] = file.channels;
      entry["bitsPerSample"] = file.bitsPerSample;
      // Whole rates as integers, the rare others as they are.
      if (file.sampleRate == std::floor(file.sampleRate)) {
        entry["sampleRate"] = static_cast<std::int64_t>(file.sampleRate);
      } else {
        entry["sampleRate"] = file.sampleRate;
      }
      if (!file.error) entry["frames"] = file.frames;
    }
    for (const LoopDescription& loop : file.loops) {
      Json type = loop.typeName ? Json(*loop.typeName) : Json(loop.type);
      entry["loops"].push_back({{"start", loop.start}, {"end", loop.end}, {"type", type}, {"playCount", loop.playCount}});
    }
    for (const MarkerDescription& marker : file.markers) {
      Json item{{"id", marker.id}, {"position", marker.position}};
      if (marker.name) item["name"] = *marker.name;
      entry["markers"].push_back(item);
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
      for (const auto& [key, value] : values) {
        if (*value) item[key] = **value;
      }
    }
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"title", &file.text.title},
        {"artist", &file.text.artist},
        {"copyright", &file.text.copyright},
        {"comment", &file.text.comment},
    };
    for (const auto& [key, text] : texts) {
      if (*text) entry["text"][key] = **text;
    }
    for (const ChunkEntry& chunk : file.chunks) entry["chunks"].push_back({{"id", chunk.id}, {"size", chunk.size}});
    if (file.chunksNotListed > 0) entry["chunksNotListed"] = file.chunksNotListed;
    const auto& warnings = options.namesAndText == NamesAndText::kept ? file.warningsKeepingText : file.warnings;
    if (!warnings.empty()) entry["warnings"] = warnings;
    if (file.error) entry["error"] = *file.error;
    all.push_back(std::move(entry));
  }
  return all.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace korvalt::cli
