// Writes the starting corpus of the fuzz targets into the folder given: small
// WAV and AIFF files with every chunk the readers know, in the usual shapes and
// in the damaged ones, and two version files. Every target starts from all of them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "tests/support/chunk_builder.h"

namespace {

using korvalt::test::Bytes;
using korvalt::test::ChunkFile;
namespace t = korvalt::test;

// The name is used as a file name directly inside the seed folder and the bytes are written to
// that file unchanged. Names must differ across the four seed lists, because a later seed of the
// same name would overwrite the earlier one.
struct Seed {
  std::string name;
  Bytes bytes;
};

// The min keeps a count beyond the end from growing the bytes with zeros: such a call returns them
// whole. The parameter is a copy, so the caller's chunk stays usable for other seeds.
Bytes cut(Bytes b, std::size_t n) {
  b.resize(std::min(b.size(), n));
  return b;
}

// A ds64 chunk for an RF64 file of dataSize sample bytes and no table.
Bytes rf64Sizes(std::uint64_t dataSize) {
  // The order is the RIFF size, the data size and the sample count, each in 64 bits, then a 32-bit
  // table length of 0. Dividing by 4 gives frames of 16-bit stereo, as in the seed that uses this:
  // 8 bytes make 2.
  auto w = ChunkFile::wav().writer();
  w.u64(60 + dataSize).u64(dataSize).u64(dataSize / 4).u32(0);
  return w.take();
}

std::vector<Seed> wavSeeds() {
  // Eight distinct bytes, two frames in 16-bit stereo, so a swapped or shifted sample shows in the
  // output.
  const Bytes frames = {0x00, 0x01, 0x02, 0x03, 0xFC, 0xFD, 0xFE, 0xFF};
  const Bytes smpl = t::smplData(60, 0x80000000, {{0, 0, 1, 2, 0, 0}, {1, 2, 0, 3, 0, 4}});
  // Point 1 is the one that the labl, ltxt and note texts of the labels seed refer to by id.
  const Bytes cue = t::cueData({{0, 1}, {1, 3}});
  const Bytes inst = t::instData(60, -5, 2, 0, 127, 1, 127);
  // A fmt chunk whose block align is 0, so the frame size has to come from elsewhere: a 12-bit
  // sample takes 2 bytes, which agrees with the 44100 bytes a second declared for 22050 frames.
  auto fmt12 = ChunkFile::wav().writer();
  fmt12.u16(1).u16(1).u32(22050).u32(44100).u16(0).u16(12);
  const Bytes blockAlign0 = fmt12.take();
  // RIFX stores its numbers big-endian, so this fmt chunk is written field by field in that order.
  // 44100 frames of 4 bytes give the 176400 bytes a second.
  korvalt::ByteWriter rifx(korvalt::ByteOrder::bigEndian);
  rifx.u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16);
  const Bytes rifxFmt = rifx.take();
  // Returns the builder by value, so each seed gets its own copy to extend or damage without
  // changing the others. The sound data comes last, hence chunks added by a seed follow it.
  const auto full = [&] {
    return ChunkFile::wav().chunk("fmt ", t::fmtPcm(2, 44100, 16)).chunk("cue ", cue).chunk("smpl", smpl)
        .chunk("inst", inst).chunk("data", frames);
  };
  // Sizes that disagree with the content are deliberate. RF64 puts 0xFFFFFFFF in the data header
  // because the real size is in ds64. The cut smpl seed ends inside the smpl chunk. The zeros seed
  // declares 52, the length up to the end of the data including the 8 header bytes that a RIFF
  // size leaves out. In the last seed ltxt declares 24 bytes for its 20 fixed ones and so covers
  // the id "labl" behind it; the LIST size, 4 + 8 + 24 = 36, ends at the same place.
  return {
      {"wav-16-stereo-metadata.wav", full().build()},
      {"wav-8-mono.wav", ChunkFile::wav().chunk("fmt ", t::fmtPcm(1, 8000, 8)).chunk("data", {0x80, 0x7F, 0x81}).build()},
      {"wav-24-extensible.wav",
       ChunkFile::wav().chunk("fmt ", t::fmtExtensible(2, 48000, 24, 24, 3)).chunk("data", Bytes(12, 0x11)).build()},
      {"wav-24-in-32.wav",
       ChunkFile::wav().chunk("fmt ", t::fmtExtensible(1, 96000, 32, 24, 4)).chunk("smpl", smpl)
           .chunk("data", Bytes(8, 0x22)).build()},
      {"wav-12-bit-block-align-0.wav", ChunkFile::wav().chunk("fmt ", blockAlign0).chunk("data", {1, 2}).build()},
      {"wav-data-first.wav",
       ChunkFile::wav().chunk("data", frames).chunk("LIST", Bytes(9, 'x')).chunk("fmt ", t::fmtPcm(2, 44100, 16))
           .build()},
      {"wav-two-of-each.wav", full().chunk("fmt ", t::fmtPcm(1, 48000, 24)).chunk("smpl", cut(smpl, 35))
           .chunk("inst", cut(inst, 6)).chunk("cue ", t::cueData({{5, 5}}, 9)).chunk("data", {9}).build()},
      {"wav-float.wav", ChunkFile::wav().chunk("fmt ", t::fmtPcm(1, 44100, 32, 4, 3)).chunk("data", Bytes(4)).build()},
      {"wav-float64-extensible.wav",
       ChunkFile::wav().chunk("fmt ", t::fmtExtensible(3, 48000, 64, 64, 0, 3)).chunk("smpl", smpl).chunk("cue ", cue)
           .chunk("data", Bytes(48, 0x7F)).build()},
      {"wav-rf64.wav", ChunkFile(korvalt::ByteOrder::littleEndian, "RF64", "WAVE")
                           .chunk("ds64", rf64Sizes(8))
                           .chunk("fmt ", t::fmtPcm(2, 44100, 16))
                           .chunk("data", frames, 0xFFFFFFFF, false)
                           .build()},
      {"wav-rifx.wav", ChunkFile(korvalt::ByteOrder::bigEndian, "RIFX", "WAVE")
                           .chunk("fmt ", rifxFmt)
                           .chunk("data", frames)
                           .build()},
      {"wav-data-past-end.wav",
       ChunkFile::wav().chunk("fmt ", t::fmtPcm(2, 44100, 16)).chunk("data", frames, 0xFFFFFFF0, false).build()},
      {"wav-cut-smpl.wav", cut(full().build(), 44 + 8 + 4 + 48 + 8 + 50)},
      {"wav-riff-size-0.wav", full().containerSize(0).build()},
      {"wav-labels-and-info.wav",
       full()
           .chunk("LIST", t::listData("adtl", {{"labl", t::cueTextData(1, "Kick")},
                                               {"ltxt", t::ltxtData(1, 2, "Gr\xFC\xDF" "e")},
                                               {"note", t::cueTextData(1, "n")}}))
           .chunk("LIST", t::listData("INFO", {{"INAM", t::zeroText("T")}, {"ICMT", t::zeroText("\xC3\xA9")}}))
           .chunk("bext", Bytes(3))
           .build()},
      {"wav-zeros-after-data.wav",
       ChunkFile::wav().chunk("fmt ", t::fmtPcm(2, 44100, 16)).chunk("data", frames).containerSize(36 + 8 + 8)
           .raw(Bytes(4101, 0)).raw({1}).raw(Bytes(203, 0)).chunk("smpl", smpl).raw(Bytes(13, 0)).build()},
      {"wav-ltxt-over-labl.wav",
       full().raw({'L', 'I', 'S', 'T', 36, 0, 0, 0, 'a', 'd', 't', 'l', 'l', 't', 'x', 't', 24, 0, 0, 0})
           .raw(t::ltxtData(1, 2)).raw({'l', 'a', 'b', 'l', 4, 0, 0, 0, 1, 0, 0, 0}).build()},
  };
}

std::vector<Seed> aiffSeeds() {
  const Bytes frames = {0x00, 0x01, 0x02, 0x03, 0xFC, 0xFD, 0xFE, 0xFF};
  const Bytes rate = t::extended80(44100);
  // Ids 1 and 2 are the loop ends that the INST chunk names. Marker 2 stands at frame 3 although
  // the sound has two frames, and the third name holds a byte outside ASCII.
  const Bytes mark = t::markData({{1, 0, "start"}, {2, 3, "end"}, {3, 1, "r\xA5le"}});
  // The last seven numbers are the gain of -3, a sustain loop of play mode 1 from marker 1 to
  // marker 2, and an empty release loop.
  const Bytes inst = t::instChunkData(60, -5, 0, 127, 1, 127, -3, 1, 1, 2, 0, 0, 0);
  const auto full = [&] {
    return ChunkFile::aiff().chunk("COMM", t::commData(2, 2, 16, rate)).chunk("MARK", mark).chunk("INST", inst)
        .chunk("SSND", t::ssndData(frames));
  };
  // Several seeds depend on exact counts. The cut MARK keeps 14 data bytes, the marker count (2)
  // and the first marker (2 + 4 + 6), so two of the three declared markers are gone. The second
  // comment in the COMT seed claims 40 characters and has 2. The streamed seed has 0 as container
  // size, frame count and SSND size, with sound bytes following all the same. The odd rate has
  // exponent 0x400D, which is 14, and mantissa 0xAC45, 44101, so it is 44101 / 2 = 22050.5 Hz.
  return {
      {"aiff-16-stereo-metadata.aif", full().build()},
      {"aiff-8-mono.aif", ChunkFile::aiff().chunk("COMM", t::commData(1, 3, 8, t::extended80(8000)))
                              .chunk("SSND", t::ssndData({0, 0x7F, 0x80})).build()},
      {"aifc-sowt.aifc", ChunkFile::aifc().chunk("FVER", {0xA2, 0x80, 0x51, 0x40})
                             .chunk("COMM", t::commData(2, 2, 16, rate, "sowt", "")).chunk("MARK", mark)
                             .chunk("SSND", t::ssndData(frames)).build()},
      {"aifc-none-24.aifc", ChunkFile::aifc().chunk("COMM", t::commData(1, 2, 24, t::extended80(96000), "NONE",
                                                                         "not compressed"))
                                .chunk("SSND", t::ssndData(Bytes(6, 0x33), 2)).build()},
      {"aifc-in32.aifc", ChunkFile::aifc().chunk("COMM", t::commData(1, 1, 32, rate, "in32", "x"))
                             .chunk("SSND", t::ssndData(Bytes(4, 0x44))).build()},
      {"aifc-fl32.aifc", ChunkFile::aifc().chunk("COMM", t::commData(1, 1, 32, rate, "fl32", "float"))
                             .chunk("SSND", t::ssndData(Bytes(4))).build()},
      {"aifc-FL64.aifc", ChunkFile::aifc().chunk("COMM", t::commData(2, 2, 64, rate, "FL64", "float"))
                             .chunk("MARK", mark).chunk("INST", inst).chunk("SSND", t::ssndData(Bytes(32, 0xFF))).build()},
      {"aiff-sound-first.aif", ChunkFile::aiff().chunk("SSND", t::ssndData(frames)).chunk("NAME", {'a', 'b', 'c'})
                                   .chunk("COMM", t::commData(2, 2, 16, rate)).build()},
      {"aiff-two-of-each.aif", full().chunk("COMM", t::commData(1, 9, 24, t::extended80(48000)))
                                   .chunk("MARK", t::markData({{7, 7, "seven"}}, 5)).chunk("INST", cut(inst, 10))
                                   .chunk("SSND", {0, 0, 0, 0}).build()},
      {"aiff-ssnd-offset-past-end.aif",
       ChunkFile::aiff().chunk("COMM", t::commData(2, 2, 16, rate)).chunk("SSND", {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0})
           .build()},
      {"aiff-names-and-text.aif",
       full()
           .chunk("NAME", t::textData("Name"))
           .chunk("ANNO", t::textData("\x8E"))
           .chunk("COMT", t::comtData({{1, "c"}}))
           .chunk("APPL", Bytes(4))
           .build()},
      {"aiff-cut-mark.aif", cut(full().build(), 12 + 26 + 8 + 14)},
      {"aiff-streamed.aif", ChunkFile::aiff().containerSize(0).chunk("COMM", t::commData(2, 0, 16, rate))
                                .chunk("SSND", t::ssndData(frames), 0, false).raw({1, 2, 3}).build()},
      {"aiff-comment-past-chunk.aif",
       full().chunk("COMT", {0, 2, 0, 0, 0, 0, 0, 1, 0, 1, 'c', 0, 0, 0, 0, 0, 0, 0, 0, 40, 'x', 'y'}).build()},
      {"aiff-mark-past-file.aif", full().raw({'M', 'A', 'R', 'K', 0, 0, 1, 0}).raw(mark).build()},
      {"aiff-zeros-after-sound.aif", full().raw(Bytes(3000, 0)).raw({0, 0, 0, 0, 'I', 'N', 'S', 'T'}).raw(Bytes(99, 0))
                                         .build()},
      {"aiff-odd-rate.aif", ChunkFile::aiff().chunk("COMM", t::commData(1, 1, 16, {0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}))
                                .chunk("SSND", t::ssndData({1, 2})).build()},
  };
}

}  // namespace

// Plain version files; the version-file target scrambles its input itself.
std::vector<Seed> versionFileSeeds() {
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  // The version-file target asks as Korvalt 1.0: the first seed offers 1.3 and 1.4 in separate
  // entries, the second names 1.0 itself beside an entry for another program.
  return {
      {"version-newer.txt",
       text("$APP$:Korvalt $VERMAC$:1.3$ $URLMAC$:https://a/1.3$ $INFOMAC$:Three\nlines$ $URLINFO$:https://p/3$\n"
            "$APP$:Korvalt $VERPC$:1.4$ $URLPC$:https://a/1.4$ $INFOPC$:Four$\n")},
      {"version-same.txt", text("$APP$:Korvalt $VERMAC$:1.0$ $URLINFO$:https://p/$\n$APP$:Other $VERMAC$:9$\n")},
  };
}

// A FLAC file of 4 stereo 16-bit frames whose riff (or aiff) blocks hold
// the chunks of container, the sample chunk by its header.
Bytes flacAround(const Bytes& container, bool wav) {
  korvalt::ByteWriter file(korvalt::ByteOrder::bigEndian);
  // STREAMINFO has block type 0 and the last-block flag clear, so its header is just the length,
  // 34. The six zeros are the smallest and largest frame size, both unknown.
  file.code("fLaC").u32(34).u16(4096).u16(4096).zeros(6);
  // One 64-bit word packs 20 bits of rate, 3 of channels minus one, 5 of bits minus one and 36 of
  // frame count. The 16 zeros stand for an MD5 sum that is not given.
  file.u64((std::uint64_t{44100} << 44) | (std::uint64_t{1} << 41) | (std::uint64_t{15} << 36) | 4).zeros(16);
  // Reads a chunk size in the container's own byte order, little-endian for WAV and big-endian for
  // AIFF. The four bytes at the position must exist, which the loop condition below ensures.
  const auto size = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{container[at + static_cast<std::size_t>(i)]} << (wav ? 8 * i : 24 - 8 * i);
    return value;
  };
  // The 12-byte container header is a block of its own, so the container must be at least that
  // long.
  std::vector<Bytes> blocks{Bytes(container.begin(), container.begin() + 12)};
  for (std::size_t at = 12; at + 8 <= container.size();) {
    const std::string id(container.begin() + static_cast<std::ptrdiff_t>(at), container.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // Sample chunks are stored without their samples: 8 header bytes for data, 16 for SSND, whose
    // offset and block size fields come along. Other chunks are kept whole, with the pad byte
    // after an odd size.
    const std::size_t length = id == "data" ? 8 : id == "SSND" ? 16 : 8 + size(at + 4) + (size(at + 4) & 1);
    blocks.emplace_back(container.begin() + static_cast<std::ptrdiff_t>(at),
                        container.begin() + static_cast<std::ptrdiff_t>(std::min(container.size(), at + length)));
    // Steps over the chunk's full length, not the stored part: a data chunk of 16 bytes stores 8
    // but moves on by 24.
    at += 8 + size(at + 4) + (size(at + 4) & 1);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const bool last = i + 1 == blocks.size();
    // Type 2 is an APPLICATION block and 0x80 marks the last metadata block. The length in the low
    // 24 bits includes the 4-byte application id, so the container header gives 0x02000010.
    file.u32((std::uint32_t{last ? 0x82u : 0x02u} << 24) | static_cast<std::uint32_t>(4 + blocks[i].size()));
    file.code(wav ? "riff" : "aiff").raw(blocks[i]);
  }
  // The file ends with its metadata; the 4 frames are declared in STREAMINFO but no audio frames
  // follow.
  return file.take();
}

std::vector<Seed> flacSeeds() {
  const Bytes smpl = t::smplData(60, 0, {{0, 0, 1, 2, 0, 0}});
  // 16 data bytes are the 4 stereo 16-bit frames that flacAround declares. The smpl and cue chunks
  // stand behind the samples, so their blocks follow the data header's.
  const Bytes wav = ChunkFile::wav().chunk("fmt ", t::fmtPcm(2, 44100, 16)).chunk("data", Bytes(16, 0))
      .chunk("smpl", smpl).chunk("cue ", t::cueData({{1, 3}})).build();
  // The COMM chunk declares the same 4 frames, and the 24 SSND bytes are 8 of offset and block
  // size plus 16 of samples.
  const Bytes aiff = ChunkFile::aiff().chunk("COMM", [] {
    korvalt::ByteWriter comm(korvalt::ByteOrder::bigEndian);
    comm.u16(2).u32(4).u16(16).raw(korvalt::encodeExtended80(44100));
    return comm.take();
  }()).chunk("SSND", Bytes(24, 0)).build();
  return {{"flac_riff.flac", flacAround(wav, true)}, {"flac_aiff.flac", flacAround(aiff, false)}};
}

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage, 1 a seed that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  // Everything under this path is deleted before the seeds are written, so it must name a folder
  // kept for them alone.
  const std::filesystem::path dir = argv[1];
  // Seeds that were renamed or dropped must not linger.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<Seed> seeds = wavSeeds();
  for (auto& seed : aiffSeeds()) seeds.push_back(std::move(seed));
  for (auto& seed : versionFileSeeds()) seeds.push_back(std::move(seed));
  for (auto& seed : flacSeeds()) seeds.push_back(std::move(seed));
  for (const auto& seed : seeds) {
    std::ofstream out(dir / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
    // The stream also tests false when the file could not be opened, so one check covers both
    // failures. Seeds already written stay in the folder.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
      return 1;
    }
  }
  return 0;
}
