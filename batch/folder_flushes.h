#pragma once
// The flushes that make the names a batch put in its folders durable, handed
// out to flushing threads. A name put in a folder whose flush has not begun
// joins that flush: a folder that takes many outputs at once is flushed once
// for all of them, not once for each.

#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace korvalt {

struct FolderFlush {
  std::filesystem::path folder;
  bool done = false;             // set by the one who ran it, under the owner's lock
  std::exception_ptr failure{};  // why the folder could not be flushed

  // flushFolder, its failure kept; without any lock held.
  void run();
};

// Not safe from several threads by itself: its owner's lock guards it.
class FolderFlushes {
 public:
  // The flush that covers a name just put in folder: the one of that folder
  // that waits to begin, or a new one.
  std::shared_ptr<FolderFlush> join(const std::filesystem::path& folder);
  // The flush that has waited longest, now begun (nothing joins it any
  // more); empty when none waits.
  std::shared_ptr<FolderFlush> take();
  bool anyWaiting() const { return !waiting_.empty(); }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  std::deque<std::shared_ptr<FolderFlush>> waiting_;
  std::unordered_map<std::string, std::shared_ptr<FolderFlush>> byFolder_;  // those in waiting_
};

}  // namespace korvalt
