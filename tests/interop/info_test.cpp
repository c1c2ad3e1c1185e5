// korvalt-convert --info --json over every interop source, checked against
// libsndfile's view of the same files: loops, cue points and markers with
// their positions and names.

#include <sndfile.h>

#include <nlohmann/json.hpp>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

using Json = nlohmann::json;

std::vector<PeerLoop> loopsIn(const Json& entry) {
  std::vector<PeerLoop> loops;
  for (const Json& loop : entry.value("loops", Json::array())) {
    const Json& type = loop.at("type");
    int mode = SF_LOOP_NONE;
    if (type == "forward") mode = SF_LOOP_FORWARD;
    if (type == "alternating") mode = SF_LOOP_ALTERNATING;
    if (type == "backward") mode = SF_LOOP_BACKWARD;
    loops.push_back({mode, loop.at("start").get<std::uint32_t>(), loop.at("end").get<std::uint32_t>(),
                     loop.at("playCount").get<std::uint32_t>()});
  }
  return loops;
}

struct Named {
  std::int64_t id = 0;
  std::uint32_t position = 0;
  std::string name;
  bool operator==(const Named&) const = default;
};
void PrintTo(const Named& n, std::ostream* os) { *os << n.id << "@" << n.position << " '" << n.name << "'"; }

std::vector<Named> markersIn(const Json& entry) {
  std::vector<Named> markers;
  for (const Json& marker : entry.value("markers", Json::array())) {
    markers.push_back({marker.at("id").get<std::int64_t>(), marker.at("position").get<std::uint32_t>(),
                       marker.value("name", std::string())});
  }
  return markers;
}

TEST(InfoJson, LoopsCuePointsAndMarkersAsLibsndfileReadsThem) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(sourcesFolder())) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 50U) << "the interop sources were not made";
  std::vector<std::string> arguments{"--info", "--json", "--"};
  for (const auto& file : files) arguments.push_back(file.string());
  const RunResult run = runConverter(arguments);
  ASSERT_TRUE(run.exitedWith(0) || run.exitedWith(1)) << run.describe();
  const Json all = Json::parse(run.out);
  ASSERT_TRUE(all.is_array());

  int compared = 0, withLoops = 0, withNames = 0;
  for (const Json& entry : all) {
    const std::string path = entry.at("path");
    SCOPED_TRACE(path);
    if (entry.contains("error")) continue;
    const SndfileMetadata peer = readMetadataWithSndfile(path);
    if (!peer.opened) continue;
    ++compared;
    const bool wav = entry.at("format") == "WAV";
    // libsndfile keeps at most 16 loops of a WAV file.
    std::vector<PeerLoop> loops = loopsIn(entry);
    if (loops.size() > 16) loops.resize(16);
    if (wav) {
      // It reads smpl loops whatever their type; only the three it names are compared by type.
      std::vector<PeerLoop> seen = peer.loops;
      for (std::size_t i = 0; i < seen.size() && i < loops.size(); ++i) {
        if (loops[i].mode == SF_LOOP_NONE) seen[i].mode = SF_LOOP_NONE;
      }
      EXPECT_EQ(loops, seen) << peer.log;
    } else {
      // libsndfile calls every AIFF loop forward; its log keeps the play mode
      // as 800 + the mode, so 802 is forward/backward. Other modes it leaves out.
      std::vector<PeerLoop> seen;
      for (std::size_t i = 0; i < peer.loops.size() && i < peer.aiffPlayModes.size(); ++i) {
        const int mode = peer.aiffPlayModes[i] == SF_LOOP_FORWARD    ? SF_LOOP_FORWARD
                         : peer.aiffPlayModes[i] == SF_LOOP_BACKWARD ? SF_LOOP_ALTERNATING
                                                                     : SF_LOOP_NONE;
        if (mode != SF_LOOP_NONE) seen.push_back({mode, peer.loops[i].start, peer.loops[i].end, 0});
      }
      std::erase_if(loops, [](const PeerLoop& loop) { return loop.mode == SF_LOOP_NONE; });
      EXPECT_EQ(loops, seen) << peer.log;
    }
    std::vector<Named> seen;
    if (wav) {
      for (const PeerCue& cue : peer.cues) seen.push_back({cue.id, cue.position, decoded(cue.name, true)});
    } else {
      for (const PeerMarker& marker : peer.aiffMarkers) {
        seen.push_back({marker.id, marker.position, decoded(marker.name, false)});
      }
    }
    const std::vector<Named> markers = markersIn(entry);
    // libsndfile logs an AIFF file's markers only when it has INST.
    if (wav || !peer.aiffMarkers.empty() || markers.empty()) {
      EXPECT_EQ(markers, seen) << peer.log;
    }
    withLoops += loops.empty() ? 0 : 1;
    for (const Named& marker : markers) withNames += marker.name.empty() ? 0 : 1;
  }
  EXPECT_GT(compared, 50);
  EXPECT_GT(withLoops, 5);
  EXPECT_GT(withNames, 5);
}

}  // namespace
}  // namespace korvalt::interop
