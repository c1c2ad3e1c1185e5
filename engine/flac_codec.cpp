#include "engine/flac_codec.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <nettle/md5.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/conversion_error.h"
#include "engine/core_share.h"
#include "engine/flac_format.h"
#include "text/texts.h"

// Exported by libFLAC for its own command-line encoder, though not in its
// public headers: the stretches' encoders need no signature of their own.
extern "C" FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder, FLAC__bool value);

namespace korvalt {

namespace {

ConversionError damaged(const std::string& detail) {
  return ConversionError(ConversionError::Code::damagedFlac, detail);
}

struct EncoderDelete {
  void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};
struct DecoderDelete {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
struct MetadataDelete {
  void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
using Metadata = std::unique_ptr<FLAC__StreamMetadata, MetadataDelete>;

// libFLAC is C: nothing may be thrown through it. The callbacks keep what
// went wrong and it is thrown again once libFLAC has returned.
struct EncoderState {
  OutputFile* out = nullptr;
  std::uint64_t position = 0;
  std::exception_ptr error;
  // Set when the encoding has failed: what libFLAC still writes as it is
  // deleted is dropped.
  bool discard = false;
};

FLAC__StreamEncoderWriteStatus writeEncoded(const FLAC__StreamEncoder* /*encoder*/, const FLAC__byte buffer[],
                                            std::size_t bytes, std::uint32_t /*samples*/, std::uint32_t /*frame*/,
                                            void* data) {
  auto& state = *static_cast<EncoderState*>(data);
  if (state.discard) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  try {
    std::span<const std::uint8_t> rest(buffer, bytes);
    // STREAMINFO is written again at the end, over its first version.
    if (state.position < state.out->size()) {
      const std::uint64_t inside = std::min<std::uint64_t>(rest.size(), state.out->size() - state.position);
      state.out->writeAt(state.position, rest.first(static_cast<std::size_t>(inside)));
      rest = rest.subspan(static_cast<std::size_t>(inside));
    }
    if (!rest.empty()) state.out->append(rest);
    state.position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  } catch (...) {
    state.error = std::current_exception();
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
}

FLAC__StreamEncoderSeekStatus seekEncoded(const FLAC__StreamEncoder* /*encoder*/, FLAC__uint64 offset, void* data) {
  auto& state = *static_cast<EncoderState*>(data);
  if (state.discard) return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  if (offset > state.out->size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  state.position = offset;
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus tellEncoded(const FLAC__StreamEncoder* /*encoder*/, FLAC__uint64* offset, void* data) {
  *offset = static_cast<EncoderState*>(data)->position;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

ConversionError encoderError(const FLAC__StreamEncoder* encoder) {
  return ConversionError::unsupported(
      formatText(tr("the FLAC encoder failed (%@)"), {FLAC__stream_encoder_get_resolved_state_string(encoder)}));
}

std::vector<Metadata> metadataBlocks(const FlacEncoding& encoding) {
  std::vector<Metadata> blocks;
  Metadata comments(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
  if (!comments) throw std::bad_alloc();
  for (const std::string& comment : encoding.comments) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    entry.length = static_cast<FLAC__uint32>(comment.size());
    entry.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(comment.data()));
    if (!FLAC__metadata_object_vorbiscomment_append_comment(comments.get(), entry, true)) throw std::bad_alloc();
  }
  blocks.push_back(std::move(comments));
  for (const Bytes& application : encoding.applications) {
    Metadata block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_APPLICATION));
    if (!block) throw std::bad_alloc();
    std::memcpy(block->data.application.id, application.data(), 4);
    auto* data = const_cast<FLAC__byte*>(application.data() + 4);
    if (!FLAC__metadata_object_application_set_data(block.get(), data,
                                                    static_cast<std::uint32_t>(application.size() - 4), true)) {
      throw std::bad_alloc();
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// More than libFLAC's own input buffer holds.
constexpr std::uint64_t kDecoderReadAhead = 1 << 20;

struct DecoderState {
  ByteView file;
  std::uint64_t position = 0;
  const SampleSink* take = nullptr;
  const std::function<void(std::uint64_t)>* consumed = nullptr;
  std::vector<std::int32_t> interleaved;
  std::uint64_t frames = 0;
  std::exception_ptr error;
  const char* damage = nullptr;
};

FLAC__StreamDecoderReadStatus readEncoded(const FLAC__StreamDecoder* /*decoder*/, FLAC__byte buffer[],
                                          std::size_t* bytes, void* data) {
  auto& state = *static_cast<DecoderState*>(data);
  const std::uint64_t left = state.file.size() - state.position;
  if (left == 0) {
    *bytes = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  const std::uint64_t count = std::min<std::uint64_t>(*bytes, left);
  const auto source = state.file.bytes(state.position, count);
  std::memcpy(buffer, source.data(), source.size());
  state.position += count;
  *bytes = static_cast<std::size_t>(count);
  return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus writeDecoded(const FLAC__StreamDecoder* /*decoder*/, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* data) {
  auto& state = *static_cast<DecoderState*>(data);
  if (state.damage != nullptr) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  try {
    const std::uint32_t channels = frame->header.channels;
    const std::uint32_t count = frame->header.blocksize;
    state.interleaved.resize(static_cast<std::size_t>(channels) * count);
    std::int32_t* out = state.interleaved.data();
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::uint32_t c = 0; c < channels; ++c) *out++ = buffer[c][i];
    }
    state.frames += count;
    (*state.take)(state.interleaved, count);
    // libFLAC reads ahead of the frame it hands over; what lies before its
    // buffer's worth is done with.
    if (*state.consumed && state.position > kDecoderReadAhead) (*state.consumed)(state.position - kDecoderReadAhead);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  } catch (...) {
    state.error = std::current_exception();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
}

void decodeError(const FLAC__StreamDecoder* /*decoder*/, FLAC__StreamDecoderErrorStatus status, void* data) {
  auto& state = *static_cast<DecoderState*>(data);
  if (state.damage != nullptr) return;
  switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
      state.damage = N_("an audio frame does not match its checksum");
      break;
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
    default:
      state.damage = N_("an audio frame is damaged");
      break;
  }
}

void configure(FLAC__StreamEncoder* e, const FlacEncoding& encoding) {
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(encoding.channels));
  FLAC__stream_encoder_set_bits_per_sample(e, static_cast<std::uint32_t>(encoding.bitsPerSample));
  FLAC__stream_encoder_set_sample_rate(e, encoding.sampleRate);
  FLAC__stream_encoder_set_compression_level(e, static_cast<std::uint32_t>(encoding.level));
}

// The metadata blocks an encoder of the whole stream writes after
// STREAMINFO, and the list of them it is given; both kept until it is done.
struct StreamMetadata {
  std::vector<Metadata> blocks;
  std::vector<FLAC__StreamMetadata*> pointers;
};

// Sets the whole stream's format, length and metadata blocks on e.
StreamMetadata configureStream(FLAC__StreamEncoder* e, const FlacEncoding& encoding) {
  configure(e, encoding);
  FLAC__stream_encoder_set_total_samples_estimate(e, encoding.frames);
  StreamMetadata metadata{metadataBlocks(encoding), {}};
  for (const Metadata& block : metadata.blocks) metadata.pointers.push_back(block.get());
  FLAC__stream_encoder_set_metadata(e, metadata.pointers.data(), static_cast<std::uint32_t>(metadata.pointers.size()));
  return metadata;
}

// ---- Several encoders at once
//
// A large stream is cut into stretches of whole blocks, each encoded by an
// encoder of its own on one of several threads. Frames of a fixed block size
// do not depend on one another, so the stretches' frames are those one
// encoder makes, but for the frame number in each header, which counts from
// 0 in every stretch: it is set to the frame's place in the whole stream and
// both checksums are computed again. The calling thread writes the stretches
// in order, and one more thread computes the MD5 signature over the samples.

std::atomic<unsigned>& forcedThreads() {
  static std::atomic<unsigned> threads{0};
  return threads;
}

// About this much of the samples, as the signature takes them, per stretch:
// a few stretches per thread are in memory at once.
constexpr std::uint64_t kStretchBytes = std::uint64_t{1} << 20;

// A sample's bytes in the signature's input: little-endian, as few bytes
// as the bits take.
std::uint64_t signatureBytes(const FlacEncoding& encoding) {
  return static_cast<std::uint64_t>((encoding.bitsPerSample + 7) / 8);
}

void appendSignatureBytes(std::span<const std::int32_t> samples, std::uint64_t bytes, Bytes& into) {
  const std::size_t at = into.size();
  into.resize(at + samples.size() * static_cast<std::size_t>(bytes));
  std::uint8_t* out = into.data() + at;
  for (const std::int32_t sample : samples) {
    const auto value = static_cast<std::uint32_t>(sample);
    for (std::uint64_t i = 0; i < bytes; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// CRC-8 (x^8 + x^2 + x + 1) of frame headers and CRC-16 (x^16 + x^15 + x^2 + 1)
// of whole frames, both from 0, the high bit first.
struct CrcTables {
  std::array<std::uint8_t, 256> crc8{};
  std::array<std::uint16_t, 256> crc16{};
  CrcTables() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      unsigned c8 = byte;
      unsigned c16 = byte << 8;
      for (int bit = 0; bit < 8; ++bit) {
        c8 = (c8 & 0x80) != 0 ? (c8 << 1) ^ 0x07 : c8 << 1;
        c16 = (c16 & 0x8000) != 0 ? (c16 << 1) ^ 0x8005 : c16 << 1;
      }
      crc8[byte] = static_cast<std::uint8_t>(c8);
      crc16[byte] = static_cast<std::uint16_t>(c16);
    }
  }
};

const CrcTables& crcTables() {
  static const CrcTables tables;
  return tables;
}

std::uint8_t crc8(std::span<const std::uint8_t> bytes) {
  const CrcTables& t = crcTables();
  std::uint8_t crc = 0;
  for (const std::uint8_t byte : bytes) crc = t.crc8[crc ^ byte];
  return crc;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0) {
  const CrcTables& t = crcTables();
  for (const std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ t.crc16[(crc >> 8) ^ byte]);
  }
  return crc;
}

// How many bytes the header's UTF-8 coded number takes, from its first byte;
// 0 for a byte no number starts with.
std::size_t codedNumberBytes(std::uint8_t first) {
  if ((first & 0x80) == 0) return 1;
  for (std::size_t bytes = 2; bytes <= 7; ++bytes) {
    const auto mask = static_cast<std::uint8_t>(0xFF00 >> (bytes + 1));
    const auto lead = static_cast<std::uint8_t>(0xFF00 >> bytes);
    if ((first & mask) == lead) return bytes;
  }
  return 0;
}

void appendCodedNumber(std::uint64_t value, Bytes& into) {
  if (value < 0x80) {
    into.push_back(static_cast<std::uint8_t>(value));
    return;
  }
  std::size_t bytes = 2;
  while (bytes < 7 && value >= (std::uint64_t{1} << (5 * bytes + 1))) ++bytes;
  into.push_back(static_cast<std::uint8_t>((0xFF00 >> bytes) | (value >> (6 * (bytes - 1)))));
  for (std::size_t i = bytes - 1; i-- > 0;)
    into.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (6 * i)) & 0x3F)));
}

// The CRC-16 register after n zero bytes from the register value crc:
// crc times x^(8n), modulo the polynomial.
std::uint16_t crc16AfterZeros(std::uint16_t crc, std::uint64_t n) {
  const auto times = [](std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
      product <<= 1;
      if ((product & 0x10000) != 0) product ^= 0x18005;
      if (((b >> bit) & 1) != 0) product ^= a;
    }
    return product;
  };
  std::uint32_t result = crc;
  std::uint32_t power = 0x100;  // x^8
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0) result = times(result, power);
    power = times(power, power);
  }
  return static_cast<std::uint16_t>(result);
}

// Appends frame, one whole frame of a fixed-block-size stream, with number
// as its frame number and both checksums made again; false when frame does
// not start with such a header. The CRC-16 register runs over the header,
// then the rest: the register after the rest differs by what the two
// headers' registers differ by, carried through as many zero bytes.
bool appendRenumbered(std::span<const std::uint8_t> frame, std::uint64_t number, Bytes& into) {
  if (frame.size() < 7 || frame[0] != 0xFF || frame[1] != 0xF8) return false;
  const std::size_t numberBytes = codedNumberBytes(frame[4]);
  if (numberBytes == 0 || numberBytes > 6) return false;
  const unsigned blockCode = frame[2] >> 4;
  const unsigned rateCode = frame[2] & 0x0F;
  const std::size_t extra = (blockCode == 6   ? 1
                             : blockCode == 7 ? 2
                                              : 0) +
                            (rateCode == 12                     ? 1
                             : rateCode == 13 || rateCode == 14 ? 2
                                                                : 0);
  const std::size_t header = 4 + numberBytes + extra;
  if (frame.size() < header + 3 || crc8(frame.first(header)) != frame[header]) return false;
  const std::span<const std::uint8_t> body = frame.subspan(header + 1, frame.size() - header - 3);
  const auto stored = static_cast<std::uint16_t>((frame[frame.size() - 2] << 8) | frame[frame.size() - 1]);

  const std::size_t at = into.size();
  into.insert(into.end(), frame.begin(), frame.begin() + 4);
  appendCodedNumber(number, into);
  into.insert(into.end(), frame.begin() + static_cast<std::ptrdiff_t>(4 + numberBytes),
              frame.begin() + static_cast<std::ptrdiff_t>(header));
  into.push_back(crc8(std::span<const std::uint8_t>(into).subspan(at)));
  const std::uint16_t headerCrc = crc16(std::span<const std::uint8_t>(into).subspan(at));
  const std::uint16_t oldHeaderCrc = crc16(frame.first(header + 1));
  const auto crc = static_cast<std::uint16_t>(stored ^ crc16AfterZeros(headerCrc ^ oldHeaderCrc, body.size()));
  into.insert(into.end(), body.begin(), body.end());
  into.push_back(static_cast<std::uint8_t>(crc >> 8));
  into.push_back(static_cast<std::uint8_t>(crc));
  return true;
}

struct EncodedStretch {
  std::uint64_t index = 0;
  Bytes frames;                                                        // numbered for their place in the stream
  Bytes signature;                                                     // the samples as the MD5 signature takes them
  std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();  // frame bytes
  std::uint64_t largest = 0;
};

// What a stretch's encoder writes: its own metadata is dropped, each frame
// is kept renumbered. libFLAC hands over one frame per call; the checks of
// each call's frame header and frame number make sure of it.
struct StretchCapture {
  EncodedStretch* stretch = nullptr;
  std::uint64_t firstNumber = 0;  // in the stream, of the stretch's first frame
  std::uint32_t nextFrame = 0;    // the frame number libFLAC is to give next
  std::uint64_t samples = 0;      // per channel, in the frames kept
  bool faulty = false;
  std::exception_ptr error;
};

FLAC__StreamEncoderWriteStatus captureFrame(const FLAC__StreamEncoder* /*encoder*/, const FLAC__byte buffer[],
                                            std::size_t bytes, std::uint32_t samples, std::uint32_t frame, void* data) {
  auto& capture = *static_cast<StretchCapture*>(data);
  if (samples == 0 || capture.stretch == nullptr) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  try {
    EncodedStretch& stretch = *capture.stretch;
    const std::size_t before = stretch.frames.size();
    if (frame != capture.nextFrame || !appendRenumbered({buffer, bytes}, capture.firstNumber + frame, stretch.frames)) {
      capture.faulty = true;
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    ++capture.nextFrame;
    capture.samples += samples;
    const std::uint64_t size = stretch.frames.size() - before;
    stretch.smallest = std::min(stretch.smallest, size);
    stretch.largest = std::max(stretch.largest, size);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  } catch (...) {
    capture.error = std::current_exception();
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
}

// The threads that encode the stretches, and the stretches encoded but not
// yet taken: no thread starts a stretch more than a window ahead of the
// one the caller takes next.
class StretchLanes {
 public:
  StretchLanes(const FlacEncoding& encoding, const FlacSamples& samples, std::uint64_t stretchFrames,
               std::uint64_t blockSize, unsigned threads)
      : encoding_(encoding),
        samples_(samples),
        stretchFrames_(stretchFrames),
        blockSize_(blockSize),
        count_((encoding.frames + stretchFrames - 1) / stretchFrames),
        slots_(static_cast<std::size_t>(threads) + 2) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // as many as the system gives
      }
    }
  }
  ~StretchLanes() {
    stop(nullptr);
    for (std::thread& thread : threads_) thread.join();
  }
  StretchLanes(const StretchLanes&) = delete;
  StretchLanes& operator=(const StretchLanes&) = delete;

  bool running() const { return !threads_.empty(); }
  std::uint64_t count() const { return count_; }
  std::uint64_t framesBefore(std::uint64_t index) const { return std::min(encoding_.frames, index * stretchFrames_); }

  // Waits for stretch index, the one after the last taken; rethrows the
  // first failure of a thread.
  EncodedStretch take(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    std::optional<EncodedStretch>& slot = slots_[index % slots_.size()];
    changed_.wait(lock, [&] { return failure_ || (slot && slot->index == index); });
    if (failure_) std::rethrow_exception(failure_);
    EncodedStretch stretch = std::move(*slot);
    slot.reset();
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return stretch;
  }

  void stop(const std::exception_ptr& error) {
    {
      const std::lock_guard lock(mutex_);
      if (error && !failure_) failure_ = error;
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  void work() {
    try {
      StretchCapture capture;
      const std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> encoder(FLAC__stream_encoder_new());
      if (!encoder) throw std::bad_alloc();
      for (;;) {
        std::uint64_t index = 0;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return stopped_ || next_ >= count_ || next_ < taken_ + slots_.size(); });
          if (stopped_ || next_ >= count_) return;
          index = next_++;
        }
        EncodedStretch stretch = encode(encoder.get(), capture, index);
        {
          const std::lock_guard lock(mutex_);
          slots_[index % slots_.size()] = std::move(stretch);
        }
        changed_.notify_all();
      }
    } catch (...) {
      stop(std::current_exception());
    }
  }

  EncodedStretch encode(FLAC__StreamEncoder* e, StretchCapture& capture, std::uint64_t index) {
    const std::uint64_t first = index * stretchFrames_;
    const std::uint64_t frames = std::min(stretchFrames_, encoding_.frames - first);
    EncodedStretch stretch;
    stretch.index = index;
    const auto sampleBytes =
        static_cast<std::size_t>(frames * static_cast<std::uint64_t>(encoding_.channels) * signatureBytes(encoding_));
    stretch.signature.reserve(sampleBytes);
    // Frames are seldom larger than their samples: the buffer grows no more.
    stretch.frames.reserve(sampleBytes + sampleBytes / 16);
    capture = StretchCapture{&stretch, first / blockSize_, 0, 0, false, nullptr};
    configure(e, encoding_);
    FLAC__stream_encoder_set_do_md5(e, false);
    FLAC__stream_encoder_set_total_samples_estimate(e, frames);
    if (FLAC__stream_encoder_init_stream(e, captureFrame, nullptr, nullptr, nullptr, &capture) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      throw encoderError(e);
    }
    const auto failed = [&]() -> ConversionError {
      if (capture.faulty) {
        return ConversionError::unsupported(
            formatText(tr("the FLAC encoder failed (%@)"), {"frames not handed over whole"}));
      }
      return encoderError(e);
    };
    try {
      const std::uint64_t bytes = signatureBytes(encoding_);
      std::uint64_t given = 0;
      samples_.produce(first, frames, [&](std::span<const std::int32_t> interleaved, std::uint64_t count) {
        appendSignatureBytes(interleaved, bytes, stretch.signature);
        if (!FLAC__stream_encoder_process_interleaved(e, interleaved.data(), static_cast<std::uint32_t>(count))) {
          if (capture.error) std::rethrow_exception(capture.error);
          throw failed();
        }
        given += count;
      });
      const bool finished = FLAC__stream_encoder_finish(e);
      if (capture.error) std::rethrow_exception(capture.error);
      if (!finished) throw failed();
      if (given != frames || capture.samples != frames) {
        capture.faulty = true;
        throw failed();
      }
    } catch (...) {
      // What the encoder still holds goes nowhere.
      capture.stretch = nullptr;
      static_cast<void>(FLAC__stream_encoder_finish(e));
      throw;
    }
    capture.stretch = nullptr;
    return stretch;
  }

  const FlacEncoding& encoding_;
  const FlacSamples& samples_;
  const std::uint64_t stretchFrames_;
  const std::uint64_t blockSize_;
  const std::uint64_t count_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t next_ = 0;   // the next stretch a thread starts
  std::uint64_t taken_ = 0;  // stretches the caller has taken
  bool stopped_ = false;
  std::exception_ptr failure_;
  std::vector<std::optional<EncodedStretch>> slots_;
  std::vector<std::thread> threads_;  // last, so that they end before the rest goes
};

// The MD5 signature of the samples, stretch by stretch in order, on a thread
// of its own while the calling thread writes; on the calling thread where no
// thread is to be had. No more than most stretches wait for it.
class Signer {
 public:
  explicit Signer(std::size_t most) : most_(most) {
    md5_init(&md5_);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // Signed as they come instead.
    }
  }
  // Abandoned unless digest() was called: what waits is dropped.
  ~Signer() { end(true); }
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  void add(Bytes samples) {
    if (!thread_.joinable()) {
      md5_update(&md5_, samples.size(), samples.data());
      return;
    }
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return waiting_.size() < most_; });
      waiting_.push_back(std::move(samples));
    }
    changed_.notify_all();
  }

  std::array<std::uint8_t, 16> digest() {
    end(false);
    std::array<std::uint8_t, 16> digest{};
    md5_digest(&md5_, digest.size(), digest.data());
    return digest;
  }

 private:
  void run() {
    for (;;) {
      Bytes next;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        next = std::move(waiting_.front());
        waiting_.pop_front();
      }
      changed_.notify_all();
      md5_update(&md5_, next.size(), next.data());
    }
  }

  void end(bool abandon) {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      if (abandon) waiting_.clear();
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  const std::size_t most_;
  md5_ctx md5_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Bytes> waiting_;
  bool ended_ = false;
  std::thread thread_;
};

// The STREAMINFO fields known only once every frame is written: the frame
// sizes, the sample count and the MD5 signature, from the minimum frame size
// on.
Bytes finalStreamInfo(const FlacEncoding& encoding, std::uint64_t smallest, std::uint64_t largest,
                      const std::array<std::uint8_t, 16>& md5) {
  Bytes bytes;
  const auto put = [&](std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  put(smallest, 3);
  put(largest, 3);
  const std::uint64_t fields =
      (std::uint64_t{encoding.sampleRate} << 44) | (static_cast<std::uint64_t>(encoding.channels - 1) << 41) |
      (static_cast<std::uint64_t>(encoding.bitsPerSample - 1) << 36) | (encoding.frames & 0xFFFFFFFFFULL);
  put(fields, 8);
  bytes.insert(bytes.end(), md5.begin(), md5.end());
  return bytes;
}

FLAC__StreamEncoderWriteStatus dropWritten(const FLAC__StreamEncoder* /*encoder*/, const FLAC__byte* /*buffer*/,
                                           std::size_t /*bytes*/, std::uint32_t /*samples*/, std::uint32_t /*frame*/,
                                           void* /*data*/) {
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// The block size the encoder chooses for the level, known once it has started.
std::uint64_t levelBlockSize(const FlacEncoding& encoding) {
  const std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> probe(FLAC__stream_encoder_new());
  if (!probe) throw std::bad_alloc();
  configure(probe.get(), encoding);
  if (FLAC__stream_encoder_init_stream(probe.get(), dropWritten, nullptr, nullptr, nullptr, nullptr) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    throw encoderError(probe.get());
  }
  const std::uint64_t blockSize = FLAC__stream_encoder_get_blocksize(probe.get());
  static_cast<void>(FLAC__stream_encoder_finish(probe.get()));
  if (blockSize == 0) throw encoderError(probe.get());
  return blockSize;
}

// Offset of the minimum frame size within STREAMINFO's data.
constexpr std::uint64_t kFrameSizesOffset = 4;

// The stream on several threads; false, with nothing written, when no
// thread could be started.
bool encodeOnThreads(OutputFile& out, const FlacEncoding& encoding, const FlacSamples& samples, std::uint64_t blockSize,
                     std::uint64_t stretchFrames, unsigned threads) {
  StretchLanes lanes(encoding, samples, stretchFrames, blockSize, threads);
  if (!lanes.running()) return false;

  // The metadata as one encoder writes it, from an encoder given no samples.
  const std::uint64_t streamStart = out.size();
  {
    EncoderState state{&out, streamStart, nullptr};
    const std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> head(FLAC__stream_encoder_new());
    if (!head) throw std::bad_alloc();
    const StreamMetadata metadata = configureStream(head.get(), encoding);
    const bool started = FLAC__stream_encoder_init_stream(head.get(), writeEncoded, seekEncoded, tellEncoded, nullptr,
                                                          &state) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (state.error) std::rethrow_exception(state.error);
    if (!started) throw encoderError(head.get());
    const bool finished = FLAC__stream_encoder_finish(head.get());
    if (state.error) std::rethrow_exception(state.error);
    if (!finished) throw encoderError(head.get());
  }

  Signer signer(threads);
  std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t largest = 0;
  for (std::uint64_t index = 0; index < lanes.count(); ++index) {
    EncodedStretch stretch = lanes.take(index);
    signer.add(std::move(stretch.signature));
    out.append(stretch.frames);
    smallest = std::min(smallest, stretch.smallest);
    largest = std::max(largest, stretch.largest);
    if (samples.written) samples.written(lanes.framesBefore(index + 1));
  }
  out.writeAt(streamStart + kFlacMarkerBytes + kFlacBlockHeaderBytes + kFrameSizesOffset,
              finalStreamInfo(encoding, smallest, largest, signer.digest()));
  return true;
}

void encodeOnOneThread(OutputFile& out, const FlacEncoding& encoding, const FlacSamples& samples) {
  EncoderState state{&out, out.size(), nullptr};
  // Declared after the state, so that libFLAC is done with it first.
  const std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> encoder(FLAC__stream_encoder_new());
  if (!encoder) throw std::bad_alloc();
  FLAC__StreamEncoder* e = encoder.get();
  const StreamMetadata metadata = configureStream(e, encoding);

  if (FLAC__stream_encoder_init_stream(e, writeEncoded, seekEncoded, tellEncoded, nullptr, &state) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    throw encoderError(e);
  }
  if (state.error) std::rethrow_exception(state.error);
  try {
    std::uint64_t done = 0;
    samples.produce(0, encoding.frames, [&](std::span<const std::int32_t> interleaved, std::uint64_t frames) {
      if (!FLAC__stream_encoder_process_interleaved(e, interleaved.data(), static_cast<std::uint32_t>(frames))) {
        if (state.error) std::rethrow_exception(state.error);
        throw encoderError(e);
      }
      done += frames;
      if (samples.written) samples.written(done);
    });
  } catch (...) {
    state.discard = true;
    throw;
  }
  const bool finished = FLAC__stream_encoder_finish(e);
  if (state.error) std::rethrow_exception(state.error);
  if (!finished) throw encoderError(e);
}

}  // namespace

bool flacCodecAvailable() { return true; }

void encodeFlac(OutputFile& out, const FlacEncoding& encoding, const FlacSamples& samples) {
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(encoding.channels) * signatureBytes(encoding);
  const unsigned forced = forcedThreads().load();
  if (forced == 1 || (forced == 0 && encoding.frames * frameBytes < kFlacThreadedBytes)) {
    encodeOnOneThread(out, encoding, samples);
    return;
  }
  const std::uint64_t blockSize = levelBlockSize(encoding);
  const std::uint64_t stretchFrames = blockSize * std::max<std::uint64_t>(1, kStretchBytes / (blockSize * frameBytes));
  const std::uint64_t stretches = (encoding.frames + stretchFrames - 1) / stretchFrames;
  // An encoder for each core no other conversion holds; the calling thread
  // writing and the signing thread wait for them most of the time.
  std::optional<CoreShare> cores;
  unsigned threads = forced;
  if (threads == 0 && stretches > 1) {
    cores.emplace(static_cast<unsigned>(std::min<std::uint64_t>(stretches, usableCores())));
    threads = cores->count() > 1 ? cores->count() : 0;
  }
  if (threads == 0 || !encodeOnThreads(out, encoding, samples, blockSize, stretchFrames, threads)) {
    encodeOnOneThread(out, encoding, samples);
  }
}

void detail::setFlacEncoderThreads(unsigned threads) { forcedThreads().store(threads); }

void decodeFlac(ByteView file, std::uint64_t expectedFrames, const SampleSink& take,
                const std::function<void(std::uint64_t)>& consumed) {
  const std::unique_ptr<FLAC__StreamDecoder, DecoderDelete> decoder(FLAC__stream_decoder_new());
  if (!decoder) throw std::bad_alloc();
  FLAC__StreamDecoder* d = decoder.get();
  FLAC__stream_decoder_set_md5_checking(d, true);
  DecoderState state;
  state.file = file;
  state.take = &take;
  state.consumed = &consumed;
  if (FLAC__stream_decoder_init_stream(d, readEncoded, nullptr, nullptr, nullptr, nullptr, writeDecoded, nullptr,
                                       decodeError, &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    throw damaged(tr("the FLAC decoder could not start"));
  }
  const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(d);
  if (state.error) std::rethrow_exception(state.error);
  if (state.damage != nullptr) throw damaged(tr(state.damage));
  if (!decoded) throw damaged(tr("an audio frame is damaged"));
  if (state.frames != expectedFrames) {
    throw damaged(
        formatText(tr("%@ of %@ frames are present"), {std::to_string(state.frames), std::to_string(expectedFrames)}));
  }
  // finish() compares the samples with the signature.
  if (!FLAC__stream_decoder_finish(d)) throw damaged(tr("the audio does not match its MD5 signature"));
}

}  // namespace korvalt
