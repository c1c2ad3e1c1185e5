#include "engine/flac_codec.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "engine/conversion_error.h"
#include "text/texts.h"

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
};

FLAC__StreamEncoderWriteStatus writeEncoded(const FLAC__StreamEncoder* /*encoder*/, const FLAC__byte buffer[],
                                            std::size_t bytes, std::uint32_t /*samples*/, std::uint32_t /*frame*/,
                                            void* data) {
  auto& state = *static_cast<EncoderState*>(data);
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

}  // namespace

bool flacCodecAvailable() { return true; }

void encodeFlac(OutputFile& out, const FlacEncoding& encoding, const std::function<void(const SampleSink&)>& produce) {
  const std::unique_ptr<FLAC__StreamEncoder, EncoderDelete> encoder(FLAC__stream_encoder_new());
  if (!encoder) throw std::bad_alloc();
  FLAC__StreamEncoder* e = encoder.get();
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(encoding.channels));
  FLAC__stream_encoder_set_bits_per_sample(e, static_cast<std::uint32_t>(encoding.bitsPerSample));
  FLAC__stream_encoder_set_sample_rate(e, encoding.sampleRate);
  FLAC__stream_encoder_set_compression_level(e, static_cast<std::uint32_t>(encoding.level));
  FLAC__stream_encoder_set_total_samples_estimate(e, encoding.frames);
  std::vector<Metadata> blocks = metadataBlocks(encoding);
  std::vector<FLAC__StreamMetadata*> pointers;
  for (const Metadata& block : blocks) pointers.push_back(block.get());
  FLAC__stream_encoder_set_metadata(e, pointers.data(), static_cast<std::uint32_t>(pointers.size()));

  EncoderState state{&out, out.size(), nullptr};
  if (FLAC__stream_encoder_init_stream(e, writeEncoded, seekEncoded, tellEncoded, nullptr, &state) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    throw encoderError(e);
  }
  if (state.error) std::rethrow_exception(state.error);
  produce([&](std::span<const std::int32_t> interleaved, std::uint64_t frames) {
    if (!FLAC__stream_encoder_process_interleaved(e, interleaved.data(), static_cast<std::uint32_t>(frames))) {
      if (state.error) std::rethrow_exception(state.error);
      throw encoderError(e);
    }
  });
  const bool finished = FLAC__stream_encoder_finish(e);
  if (state.error) std::rethrow_exception(state.error);
  if (!finished) throw encoderError(e);
}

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
