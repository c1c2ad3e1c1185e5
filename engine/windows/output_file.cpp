#include "engine/output_file.h"

// FileDispositionInfoEx: the headers of Windows 10 1709 (the MinGW-w64
// headers compare the long NTDDI-style number here).
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A000004
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/conversion_types.h"
#include "engine/output_folder.h"
#include "platform/windows/windows_error.h"
#include "platform/path_text.h"
#include "platform/system.h"

// The file is written under a hidden name and made to go when its handle
// closes, so that the system removes it when the process ends in any way
// (killed too) before it is published. Publishing takes that back and
// renames the file through its own handle, replacing or not.

namespace korvalt {

namespace {

// Longest file name NTFS and FAT take, in UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;
constexpr std::size_t kSuffixLength = 6;
constexpr int kHiddenAttempts = 100;
constexpr int kPublishAttempts = 10000;

std::filesystem::path hiddenCandidate(const std::filesystem::path& output, std::mt19937_64& random) {
  std::wstring name = output.filename().wstring();
  const std::size_t room = kMaxNameUnits - 2 - kSuffixLength;
  if (name.size() > room) {
    std::size_t cut = room;
    // Do not split a surrogate pair.
    if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) --cut;
    name.resize(cut);
  }
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) suffix += kLetters[random() % (sizeof kLetters / sizeof *kLetters - 1)];
  return output.parent_path() / (L"." + name + L"." + suffix);
}

// Errors of the output name its path and the reason, as on every system
// ("Writing failed: path: reason").
[[noreturn]] void throwWriteError(const char* what, const std::filesystem::path& path, int error) {
  throw WriteError(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void throwLastWriteError(const char* what, const std::filesystem::path& path) {
  throw WriteError(what, path, platform::lastWindowsError());
}

HANDLE handleOf(const FileDescriptor& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

// Whether the file goes when its last handle closes (FILE_FLAG_DELETE_ON_CLOSE,
// which can be taken back since Windows 10 1709).
bool removeOnClose(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO_EX disposition{};
  disposition.Flags = FILE_DISPOSITION_FLAG_ON_CLOSE | (remove ? FILE_DISPOSITION_FLAG_DELETE : 0);
  return ::SetFileInformationByHandle(handle, FileDispositionInfoEx, &disposition, sizeof disposition) != 0;
}

// The older way: marked for deletion once created, a moment later.
bool markForDeletion(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Renames the open file to to; false when to is taken and replace is off.
bool renameHandle(HANDLE handle, const std::filesystem::path& to, bool replace) {
  const std::wstring name = platform::systemPath(to).native();
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  if (::SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0) return true;
  const DWORD error = ::GetLastError();
  if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return false;
  throwLastWriteError("cannot rename file", to);
}

}  // namespace

namespace detail {
void allowUnnamedOutputFiles(bool) {}
}  // namespace detail

OutputFile::OutputFile(OutputTarget target, std::span<const std::uint8_t> header) : target_(std::move(target)) {
  const std::filesystem::path& output = target_.path;
  std::error_code ec;
  if (std::filesystem::symlink_status(platform::systemPath(output), ec).type() == std::filesystem::file_type::directory) {
    throw ConversionError::writeFailed(pathText(output), std::error_code(EISDIR, std::generic_category()));
  }
  // Created by its plain name, "CON.aif" would be the console.
  if (platform::reservedName(output.filename())) throw ConversionError(ConversionError::Code::reservedName);
  if (const auto parent = output.parent_path(); !parent.empty()) createOutputFolder(parent);

  std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::GetCurrentProcessId()));
  // Created to go when its handle closes, so that no moment is left in which
  // a killed run would leave it. Where that cannot be taken back (before
  // Windows 10 1709, some network file systems) it is marked just after.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::error_code createError;
  for (const DWORD onClose : {DWORD{FILE_FLAG_DELETE_ON_CLOSE}, DWORD{0}}) {
    for (int attempt = 0; attempt < kHiddenAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
      hidden_ = hiddenCandidate(output, random);
      // The default security of the folder, as a plain create gives.
      handle = ::CreateFileW(platform::systemPath(hidden_).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | onClose,
                             nullptr);
      if (handle == INVALID_HANDLE_VALUE) createError = platform::lastWindowsError();
      if (handle == INVALID_HANDLE_VALUE && createError != std::errc::file_exists) break;
    }
    if (handle == INVALID_HANDLE_VALUE) break;
    // Setting again what is set asks whether it can be taken back later.
    if (onClose == 0 || removeOnClose(handle, true)) break;
    ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    hidden_.clear();
    throw ConversionError::writeFailed(pathText(output), createError);
  }
  // A file system that can do neither still gets the file removed on every
  // other path.
  markForDeletion(handle, true);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    ::CloseHandle(handle);
    ::DeleteFileW(platform::systemPath(hidden_).c_str());
    hidden_.clear();
    throw ConversionError::writeFailed(pathText(output), std::error_code(error, std::generic_category()));
  }
  fd_ = FileDescriptor(fd);
  try {
    writeAll(header);
  } catch (const std::system_error& e) {
    // The file with its header is the created file: failing here is failing
    // to create it.
    fd_.reset();
    ::DeleteFileW(platform::systemPath(hidden_).c_str());
    hidden_.clear();
    throw ConversionError::writeFailed(pathText(output), e.code());
  }
}

OutputFile::~OutputFile() {
  fd_.reset();
  if (!committed_ && !hidden_.empty()) ::DeleteFileW(platform::systemPath(hidden_).c_str());
}

// Windows has no call that starts writing without waiting: every few MiB
// what is written is flushed here, between the pieces that look at the
// cancel request, so that the flush in commit() has little left and a stop
// never waits for a whole file's flush. A failure here shows again there.
void OutputFile::startWriteback(std::uint64_t end) {
  if (end < writebackStarted_ + kWritebackBytes) return;
  writebackStarted_ = end - end % kWritebackBytes;
  if (fd_) ::FlushFileBuffers(handleOf(fd_));
}

// Each write names its offset, so writers on several threads need no shared
// file position.
void OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
  if (!fd_) throwWriteError("cannot write file", target_.path, EBADF);
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (::WriteFile(handleOf(fd_), p, chunk, &written, &at) == 0) throwLastWriteError("cannot write file", target_.path);
    if (written == 0) throwWriteError("cannot write file", target_.path, ENOSPC);
    p += written;
    left -= written;
    offset += written;
  }
}

std::filesystem::path OutputFile::commit() {
  if (!fd_ || committed_) {
    throwWriteError("cannot finish file", target_.path, EBADF);
  }
  if (PendingOutput* later = target_.later) {
    target_.later = nullptr;
    std::filesystem::path path = target_.path;
    later->file = std::make_unique<OutputFile>(std::move(*this));
    return path;
  }
  std::filesystem::path published = place();
  flushFolder(published.parent_path());
  return published;
}

std::filesystem::path OutputFile::place() {
  if (!fd_ || committed_) {
    throwWriteError("cannot finish file", target_.path, EBADF);
  }
  // On the disk before it is published: a crash must not leave a short file
  // at the output path in place of the old one.
  if (!flushed_) flush();
  HANDLE handle = handleOf(fd_);
  // Either way it was made to go: both are taken back.
  const bool kept = removeOnClose(handle, false);
  if (!markForDeletion(handle, false) && !kept) throwLastWriteError("cannot write file", target_.path);
  std::filesystem::path published = target_.path;
  try {
    if (!target_.replace) published = publishWithoutReplacing(hidden_);
    else renameHandle(handle, published, true);
  } catch (...) {
    markForDeletion(handle, true);
    throw;
  }
  fd_.reset();
  committed_ = true;
  // Had the system kept its order to remove the file, it is gone now.
  std::error_code ec;
  if (!std::filesystem::exists(platform::systemPath(published), ec)) {
    throwWriteError("cannot write file", published, EIO);
  }
  return published;
}

// Tries the target's name and, while each is taken, the next ones.
std::filesystem::path OutputFile::publishWithoutReplacing(const std::filesystem::path&) {
  std::filesystem::path to = target_.path;
  for (int attempt = 0; attempt < kPublishAttempts; ++attempt) {
    if (renameHandle(handleOf(fd_), to, false)) return to;
    if (target_.skipWhenTaken) throw OutputExists{to};
    if (!target_.nextName) break;
    to = target_.nextName();
  }
  throwWriteError("cannot write file", to, EEXIST);
}

void OutputFile::flush() {
  if (!fd_) throwWriteError("cannot write file", target_.path, EBADF);
  if (::FlushFileBuffers(handleOf(fd_)) == 0) throwLastWriteError("cannot write file", target_.path);
  flushed_ = true;
}

}  // namespace korvalt
