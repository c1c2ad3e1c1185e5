#include "batch/output_tree.h"

namespace korvalt {

std::filesystem::path outputFolderInTree(const CollectedFile& file, const std::filesystem::path& tree) {
  if (file.root.empty()) return tree;
  // Collected files are the root joined with entry names, so the relative
  // path is exact; "." when the file lies in the root itself.
  const auto below = file.source.parent_path().lexically_normal().lexically_relative(file.root.lexically_normal());
  if (below.empty() || below == ".") return tree;
  return tree / below;
}

}  // namespace korvalt
