// bench_make_input: writes the benchmark's source files quickly, without any
// of the engine's code, so that the inputs do not depend on what is measured.
//
//   bench_make_input wav|aiff BITS CHANNELS MIB PATH   one file of MIB MiB of noise
//   bench_make_input tree FOLDER COUNT                 COUNT one-second stereo WAV files
//                                                      with a loop, in nested folders
//   bench_make_input zerotail GIB PATH                 a one-second mono WAV file followed by
//                                                      GIB GiB of zeros outside the RIFF size,
//                                                      as a hole where the file system has them
//   bench_make_input name MIB PATH                     a one-second mono AIFF file with a NAME
//                                                      chunk of MIB MiB of text
//   bench_make_input icmt MIB PATH                     a one-second mono WAV file with an ICMT
//                                                      comment of MIB MiB of lines of text
//   bench_make_input short FRAMES PATH                 a stereo 16-bit WAV file of FRAMES frames
//   bench_make_input cues COUNT PATH                   a mono WAV file with COUNT cue points,
//                                                      each with a label

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::size_t kPiece = 4 * kMiB;

void putLe(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putBe(Bytes& b, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// The 80-bit extended form of a whole, positive rate.
void putExtended(Bytes& b, std::uint32_t rate) {
  int exponent = 0;
  while ((rate >> exponent) > 1) ++exponent;
  putBe(b, static_cast<std::uint64_t>(16383 + exponent), 2);
  putBe(b, static_cast<std::uint64_t>(rate) << (63 - exponent), 8);
}

// Noise, so that no tool can take a short cut over silence.
struct Noise {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  void fill(std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(p + i, &state, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 131u + 7u);
  }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_make_input: %s\n", what.c_str());
  std::exit(1);
}

// The fields a fmt chunk opens with, after its size: format tag to bits per sample.
void putFmtFields(Bytes& h, int formatTag, int bits, int channels) {
  const int blockAlign = channels * ((bits + 7) / 8);
  putLe(h, static_cast<std::uint64_t>(formatTag), 2);
  putLe(h, static_cast<std::uint64_t>(channels), 2);
  putLe(h, kRate, 4);
  putLe(h, kRate * static_cast<std::uint64_t>(blockAlign), 4);
  putLe(h, static_cast<std::uint64_t>(blockAlign), 2);
  putLe(h, static_cast<std::uint64_t>(bits), 2);
}

Bytes wavHeader(int bits, int channels, std::uint64_t dataBytes, bool withLoop, std::uint64_t frames) {
  Bytes h;
  putId(h, "RIFF");
  const std::uint64_t smplBytes = withLoop ? 8 + 36 + 24 : 0;
  putLe(h, 4 + 8 + 16 + smplBytes + 8 + dataBytes + (dataBytes & 1), 4);
  putId(h, "WAVE");
  putId(h, "fmt ");
  putLe(h, 16, 4);
  putFmtFields(h, 1, bits, channels);
  if (withLoop) {
    putId(h, "smpl");
    putLe(h, 36 + 24, 4);
    putLe(h, 0, 4);                      // manufacturer
    putLe(h, 0, 4);                      // product
    putLe(h, 1000000000ULL / kRate, 4);  // sample period in ns
    putLe(h, 60, 4);                     // root key
    putLe(h, 0, 4);                      // pitch fraction
    putLe(h, 0, 4);                      // SMPTE format
    putLe(h, 0, 4);                      // SMPTE offset
    putLe(h, 1, 4);                      // loops
    putLe(h, 0, 4);                      // sampler data
    putLe(h, 0, 4);                      // cue id
    putLe(h, 0, 4);                      // forward
    putLe(h, frames / 4, 4);             // start
    putLe(h, frames - 1, 4);             // end, inclusive
    putLe(h, 0, 4);                      // fraction
    putLe(h, 0, 4);                      // play count: endless
  }
  putId(h, "data");
  putLe(h, dataBytes, 4);
  return h;
}

// 32-bit floating-point WAV: format tag 3 with its fact chunk.
Bytes floatWavHeader(int channels, std::uint64_t dataBytes, std::uint64_t frames) {
  Bytes h;
  putId(h, "RIFF");
  putLe(h, 4 + 8 + 18 + 8 + 4 + 8 + dataBytes, 4);
  putId(h, "WAVE");
  putId(h, "fmt ");
  putLe(h, 18, 4);
  putFmtFields(h, 3, 32, channels);
  putLe(h, 0, 2);
  putId(h, "fact");
  putLe(h, 4, 4);
  putLe(h, frames, 4);
  putId(h, "data");
  putLe(h, dataBytes, 4);
  return h;
}

// 32-bit floating-point AIFF-C: FVER, then COMM with the type fl32.
Bytes floatAiffHeader(int channels, std::uint64_t dataBytes, std::uint64_t frames) {
  Bytes h;
  putId(h, "FORM");
  putBe(h, 4 + 12 + 8 + 24 + 8 + 8 + dataBytes, 4);
  putId(h, "AIFC");
  putId(h, "FVER");
  putBe(h, 4, 4);
  putBe(h, 0xA2805140, 4);
  putId(h, "COMM");
  putBe(h, 24, 4);
  putBe(h, static_cast<std::uint64_t>(channels), 2);
  putBe(h, frames, 4);
  putBe(h, 32, 2);
  putExtended(h, kRate);
  putId(h, "fl32");
  putBe(h, 0, 2);  // an empty name, padded
  putId(h, "SSND");
  putBe(h, 8 + dataBytes, 4);
  putBe(h, 0, 4);  // offset
  putBe(h, 0, 4);  // block size
  return h;
}

Bytes aiffHeader(int bits, int channels, std::uint64_t dataBytes, std::uint64_t frames) {
  Bytes h;
  putId(h, "FORM");
  putBe(h, 4 + 8 + 18 + 8 + 8 + dataBytes + (dataBytes & 1), 4);
  putId(h, "AIFF");
  putId(h, "COMM");
  putBe(h, 18, 4);
  putBe(h, static_cast<std::uint64_t>(channels), 2);
  putBe(h, frames, 4);
  putBe(h, static_cast<std::uint64_t>(bits), 2);
  putExtended(h, kRate);
  putId(h, "SSND");
  putBe(h, 8 + dataBytes, 4);
  putBe(h, 0, 4);  // offset
  putBe(h, 0, 4);  // block size
  return h;
}

// Noise made into finite 32-bit floats between -1 and 1, as recordings hold:
// peers that read floats as numbers refuse NaNs. bigEndian for AIFF-C.
void finiteFloats(std::uint8_t* p, std::size_t n, bool bigEndian) {
  const std::size_t exponentAt = bigEndian ? 0 : 3;
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    // Sign kept, exponent 124 or 125: |value| from 1/8 to below 1/2.
    p[i + exponentAt] = static_cast<std::uint8_t>((p[i + exponentAt] & 0x80) | 0x3E);
  }
}

void writeFile(const std::filesystem::path& path, const Bytes& header, std::uint64_t dataBytes, Noise& noise,
               Bytes& piece, int floatOrder = 0) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail(path.string() + ": " + std::strerror(errno));
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  for (std::uint64_t left = dataBytes; ok && left > 0;) {
    const std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
    noise.fill(piece.data(), n);
    if (floatOrder != 0) finiteFloats(piece.data(), n, floatOrder > 0);
    ok = std::fwrite(piece.data(), 1, n, f) == n;
    left -= n;
  }
  if (ok && (dataBytes & 1) != 0) ok = std::fputc(0, f) != EOF;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) fail(path.string() + ": " + std::strerror(errno));
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail(path.string() + ": " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) fail(path.string() + ": " + std::strerror(errno));
}

void putChunk(Bytes& b, const char* id, const Bytes& data, bool bigEndian) {
  putId(b, id);
  if (bigEndian) {
    putBe(b, data.size(), 4);
  } else {
    putLe(b, data.size(), 4);
  }
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) b.push_back(0);
}

void setRiffSize(Bytes& b) {
  const std::uint64_t size = b.size() - 8;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

// Mono 16-bit: the header chunks, then the samples.
Bytes monoWav(std::uint64_t frames, Noise& noise) {
  Bytes b = wavHeader(16, 1, frames * 2, false, frames);
  const std::size_t at = b.size();
  b.resize(at + frames * 2);
  noise.fill(b.data() + at, frames * 2);
  setRiffSize(b);
  return b;
}

int parseInt(const char* text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) fail(std::string("bad number: ") + text);
  return static_cast<int>(v);
}

int usage() {
  std::fputs(
      "usage: bench_make_input wav|aiff BITS CHANNELS MIB PATH\n"
      "       bench_make_input wavfloat|aifffloat 32 CHANNELS MIB PATH\n"
      "       bench_make_input tree FOLDER COUNT\n"
      "       bench_make_input zerotail GIB PATH\n"
      "       bench_make_input name MIB PATH\n"
      "       bench_make_input icmt MIB PATH\n"
      "       bench_make_input short FRAMES PATH\n"
      "       bench_make_input cues COUNT PATH\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  Noise noise;
  Bytes piece(kPiece);

  if ((mode == "wav" || mode == "aiff") && argc == 6) {
    const int bits = parseInt(argv[2], 8, 32);
    const int channels = parseInt(argv[3], 1, 64);
    const auto mib = static_cast<std::uint64_t>(parseInt(argv[4], 1, 3000));
    const auto frameBytes = static_cast<std::uint64_t>(channels * ((bits + 7) / 8));
    const std::uint64_t frames = mib * kMiB / frameBytes;
    const std::uint64_t dataBytes = frames * frameBytes;
    const Bytes header =
        mode == "wav" ? wavHeader(bits, channels, dataBytes, false, frames) : aiffHeader(bits, channels, dataBytes, frames);
    writeFile(argv[5], header, dataBytes, noise, piece);
    return 0;
  }

  if ((mode == "wavfloat" || mode == "aifffloat") && argc == 6) {
    parseInt(argv[2], 32, 32);
    const int channels = parseInt(argv[3], 1, 64);
    const auto mib = static_cast<std::uint64_t>(parseInt(argv[4], 1, 3000));
    const auto frameBytes = static_cast<std::uint64_t>(channels * 4);
    const std::uint64_t frames = mib * kMiB / frameBytes;
    const std::uint64_t dataBytes = frames * frameBytes;
    const Bytes header = mode == "wavfloat" ? floatWavHeader(channels, dataBytes, frames)
                                            : floatAiffHeader(channels, dataBytes, frames);
    writeFile(argv[5], header, dataBytes, noise, piece, mode == "wavfloat" ? -1 : 1);
    return 0;
  }

  if (mode == "short" && argc == 4) {
    const auto frames = static_cast<std::uint64_t>(parseInt(argv[2], 1, 1000000));
    const std::uint64_t dataBytes = frames * 4;
    writeFile(argv[3], wavHeader(16, 2, dataBytes, false, frames), dataBytes, noise, piece);
    return 0;
  }

  if (mode == "tree" && argc == 4) {
    const std::filesystem::path root = argv[2];
    const int count = parseInt(argv[3], 1, 1000000);
    // Banks of kits of ten files each, as sample libraries are laid out.
    for (int i = 0; i < count; ++i) {
      const int bits = i % 2 == 0 ? 16 : 24;
      const std::uint64_t frames = kRate + static_cast<std::uint64_t>(i % 97) * 100;
      const std::uint64_t dataBytes = frames * 2 * static_cast<std::uint64_t>(bits / 8);
      char folder[64];
      std::snprintf(folder, sizeof folder, "bank %02d/kit %03d", i / 200, i / 10);
      char name[64];
      std::snprintf(name, sizeof name, "hit %04d.wav", i);
      const std::filesystem::path dir = root / folder;
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (ec) fail(dir.string() + ": " + ec.message());
      writeFile(dir / name, wavHeader(bits, 2, dataBytes, true, frames), dataBytes, noise, piece);
    }
    return 0;
  }
  if (mode == "zerotail" && argc == 4) {
    const auto gib = static_cast<std::uint64_t>(parseInt(argv[2], 1, 64));
    const std::filesystem::path path = argv[3];
    const Bytes wav = monoWav(kRate, noise);
    writeBytes(path, wav);
    std::error_code ec;
    std::filesystem::resize_file(path, wav.size() + gib * 1024 * kMiB, ec);
    if (ec) fail(path.string() + ": " + ec.message());
    return 0;
  }

  if (mode == "name" && argc == 4) {
    const auto mib = static_cast<std::uint64_t>(parseInt(argv[2], 1, 1024));
    Bytes h = aiffHeader(16, 1, 2 * kRate, kRate);
    // The name before the sound: COMM, NAME, SSND.
    const Bytes ssndHeader(h.end() - 16, h.end());
    h.resize(h.size() - 16);
    Bytes name(mib * kMiB);
    // Mac OS Roman letters beside ASCII, as a name in another language has them.
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = i % 7 == 6 ? 0x8A : static_cast<std::uint8_t>('a' + i % 26);
    putChunk(h, "NAME", name, true);
    h.insert(h.end(), ssndHeader.begin(), ssndHeader.end());
    const std::size_t at = h.size();
    h.resize(at + 2 * kRate);
    noise.fill(h.data() + at, 2 * kRate);
    const std::uint64_t form = h.size() - 8;
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<std::uint8_t>(form >> (8 * (3 - i)));
    writeBytes(argv[3], h);
    return 0;
  }

  if (mode == "icmt" && argc == 4) {
    const auto mib = static_cast<std::uint64_t>(parseInt(argv[2], 1, 1024));
    Bytes wav = monoWav(kRate, noise);
    // Windows-1252 letters beside ASCII, in lines of 64 bytes: not UTF-8, so
    // read as that code page, and each line feed shown in the block.
    Bytes comment(mib * kMiB);
    for (std::size_t i = 0; i < comment.size(); ++i) {
      comment[i] = i % 64 == 63 ? '\n' : i % 7 == 6 ? 0xE4 : static_cast<std::uint8_t>('a' + i % 26);
    }
    Bytes list;
    putId(list, "INFO");
    putChunk(list, "ICMT", comment, false);
    putChunk(wav, "LIST", list, false);
    setRiffSize(wav);
    writeBytes(argv[3], wav);
    return 0;
  }

  if (mode == "cues" && argc == 4) {
    const auto count = static_cast<std::uint64_t>(parseInt(argv[2], 1, 10000000));
    // Slices ten frames apart.
    Bytes wav = monoWav(count * 10 + 10, noise);
    Bytes cue;
    putLe(cue, count, 4);
    Bytes adtl;
    putId(adtl, "adtl");
    for (std::uint64_t i = 0; i < count; ++i) {
      putLe(cue, i + 1, 4);
      putLe(cue, 0, 4);
      putId(cue, "data");
      putLe(cue, 0, 4);
      putLe(cue, 0, 4);
      putLe(cue, i * 10, 4);
      const std::string label = "Slice " + std::to_string(i + 1);
      Bytes labl;
      putLe(labl, i + 1, 4);
      labl.insert(labl.end(), label.begin(), label.end());
      labl.push_back(0);
      putChunk(adtl, "labl", labl, false);
    }
    putChunk(wav, "cue ", cue, false);
    putChunk(wav, "LIST", adtl, false);
    setRiffSize(wav);
    writeBytes(argv[3], wav);
    return 0;
  }
  return usage();
}
