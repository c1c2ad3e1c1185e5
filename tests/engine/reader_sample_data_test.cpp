// The readers walk past the sample data without reading a byte of it: the
// data lies on a page without access, so a single read would crash the test.

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>

#include "engine/aiff_format.h"
#include "tests/support/chunk_builder.h"
#include "engine/wav_format.h"

namespace korvalt {
namespace {

#ifdef _WIN32
std::size_t systemPage() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwPageSize;
}
#else
// Asked at run time, since access can only be taken away from whole pages and their size differs
// between machines.
std::size_t systemPage() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
#endif

using test::Bytes;
using test::ChunkFile;

// head, one page of sample bytes that cannot be read, tail.
class GuardedFile {
 public:
  // Lays out three pages: head at the end of the first, the locked page in the middle, tail at the
  // start of the third. With pages of 4096 bytes and a head of 44, the view starts at 4052 and the
  // sample data at 4096, exactly where access ends.
  GuardedFile(const Bytes& head, const Bytes& tail) : page_(systemPage()) {
    // Each part has one page of its own; a longer one would run outside it.
    if (head.size() > page_ || tail.size() > page_) throw std::length_error("head or tail larger than a page");
#ifdef _WIN32
    void* memory = ::VirtualAlloc(nullptr, 3 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) throw std::runtime_error("VirtualAlloc failed");
#else
    void* memory = ::mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("mmap failed");
#endif
    base_ = static_cast<std::uint8_t*>(memory);
    std::memcpy(base_ + page_ - head.size(), head.data(), head.size());
    // All three parts are filled while the memory is still writable; the middle page is locked
    // only afterwards.
    std::memset(base_ + page_, 0x5A, page_);
    std::memcpy(base_ + 2 * page_, tail.data(), tail.size());
#ifdef _WIN32
    DWORD old = 0;
    ::VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
#else
    ::mprotect(base_ + page_, page_, PROT_NONE);
#endif
    // The three parts touch, so the reader sees one unbroken file.
    view_ = ByteView(base_ + page_ - head.size(), head.size() + page_ + tail.size());
    headSize_ = head.size();
  }
#ifdef _WIN32
  // MEM_RELEASE demands a size of 0 and frees the whole reservation.
  ~GuardedFile() { ::VirtualFree(base_, 0, MEM_RELEASE); }
#else
  ~GuardedFile() { ::munmap(base_, 3 * page_); }
#endif
  // A copy would release the same pages a second time.
  GuardedFile(const GuardedFile&) = delete;
  GuardedFile& operator=(const GuardedFile&) = delete;

  ByteView view() const { return view_; }
  std::uint64_t page() const { return page_; }
  std::uint64_t headSize() const { return headSize_; }

 private:
  std::size_t page_;
  std::uint8_t* base_ = nullptr;
  ByteView view_;
  std::size_t headSize_ = 0;
};

// Chunks without the container header, to follow the sample data.
Bytes chunksOnly(const ChunkFile& chunks) {
  // Skips the container's id, size and form type, 4 bytes each.
  Bytes b = chunks.build();
  return Bytes(b.begin() + 12, b.end());
}

std::uint32_t pageSize() { return static_cast<std::uint32_t>(systemPage()); }

TEST(ReadersAndSampleData, WavDataIsSkipped) {
  // The data chunk declares a page of samples but brings none, so the head ends with its header
  // and the samples fall on the locked page.
  const Bytes head = ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", {}, pageSize(), false)
      .build();
  // These chunks lie behind the samples, so finding them proves that the reader went past the
  // locked page and did not stop before it.
  const Bytes tail = chunksOnly(ChunkFile::wav().chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 20, 0, 0}}))
                                    .chunk("cue ", test::cueData({{1, 10}})));
  const GuardedFile file(head, tail);
  const WavInfo info = readWav(file.view());
  EXPECT_EQ(info.dataOffset, static_cast<std::int64_t>(file.headSize()));
  EXPECT_EQ(info.dataLength, static_cast<std::int64_t>(file.page()));
  ASSERT_TRUE(info.sampler);
  EXPECT_EQ(info.sampler->loops.size(), 1U);
  EXPECT_EQ(info.cuePoints.size(), 1U);
}

TEST(ReadersAndSampleData, AiffSoundIsSkipped) {
  auto ssndHeader = ChunkFile::aiff().writer();
  // SSND begins with two 32-bit fields, offset and block size, ahead of the samples. They belong
  // to the readable head, and the declared chunk size counts them: a page of 4096 gives 4104.
  ssndHeader.u32(0).u32(0);
  const Bytes head = ChunkFile::aiff().chunk("COMM", test::commData(2, 1024, 16, test::extended80(48000)))
      .chunk("SSND", ssndHeader.bytes(), pageSize() + 8, false).build();
  const Bytes tail = chunksOnly(ChunkFile::aiff().chunk("MARK", test::markData({{1, 0, "start"}, {2, 9, "end"}}))
                                    .chunk("INST", test::instChunkData(60, 0, 0, 127, 0, 127, 0, 1, 1, 2)));
  const GuardedFile file(head, tail);
  const AiffInfo info = readAiff(file.view());
  // The offset lies behind those 8 bytes, and the length leaves them out.
  EXPECT_EQ(info.soundDataOffset, static_cast<std::int64_t>(file.headSize()));
  EXPECT_EQ(info.soundDataLength, static_cast<std::int64_t>(file.page()));
  EXPECT_EQ(info.markers.size(), 2U);
  EXPECT_TRUE(info.instrument);
}

}  // namespace
}  // namespace korvalt
