/*
 * Queues folder flushes in order of first request, with a map by normalized path text that finds
 * the one still waiting for a folder.
 */
#include "batch/folder_flushes.h"

#include "engine/output_folder.h"
#include "platform/path_text.h"

namespace korvalt {

void FolderFlush::run() {
  try {
    flushFolder(folder);
  } catch (...) {
    failure = std::current_exception();
  }
}

std::shared_ptr<FolderFlush> FolderFlushes::join(const std::filesystem::path& folder) {
  const std::filesystem::path place = folder.empty() ? std::filesystem::path(".") : folder.lexically_normal();
  auto& waiting = byFolder_[pathText(place)];
  if (!waiting) {
    waiting = std::make_shared<FolderFlush>();
    waiting->folder = place;
    waiting_.push_back(waiting);
  }
  return waiting;
}

std::shared_ptr<FolderFlush> FolderFlushes::take() {
  if (waiting_.empty()) return nullptr;
  std::shared_ptr<FolderFlush> next = std::move(waiting_.front());
  waiting_.pop_front();
  // Once the entry is gone, a later join for this folder queues a fresh flush, as this one may
  // miss the newer name.
  byFolder_.erase(pathText(next->folder));
  return next;
}

}  // namespace korvalt
