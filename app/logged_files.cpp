/*
 * Finds the file behind a log line by binary search, which needs reports added in ascending order
 * of first line, without overlap.
 */
#include "app/logged_files.h"

#include <algorithm>

namespace korvalt {

void LoggedFiles::add(int firstLine, int lines, LoggedFile file) {
  m_entries.push_back({firstLine, lines, std::move(file)});
}

const LoggedFile* LoggedFiles::at(int line) const {
  const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), line,
                                      [](int wanted, const Entry& entry) { return wanted < entry.firstLine; });
  if (after == m_entries.begin()) return nullptr;
  const Entry& entry = *(after - 1);
  return line < entry.firstLine + entry.lines ? &entry.file : nullptr;
}

}  // namespace korvalt
