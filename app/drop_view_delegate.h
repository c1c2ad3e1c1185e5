#pragma once

#include <filesystem>
#include <vector>

namespace korvalt {

// Receives what is dropped on a DropView: a non-empty list of local files
// and folders, in the drag's order.
class DropViewDelegate {
 public:
  virtual ~DropViewDelegate() = default;
  virtual void processURLs(const std::vector<std::filesystem::path>& paths) = 0;
};

}  // namespace korvalt
