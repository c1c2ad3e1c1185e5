/*
 * Queues a file's status at its first progress and releases it once the lines of all files before
 * it are counted in m_lines. Later progress updates the queued entry, or goes straight out when
 * the status has already gone.
 */
#include "app/status_hand_over.h"

#include <utility>

namespace korvalt {

StatusHandOver::StatusHandOver(Posts posts) : m_posts(std::move(posts)) {}

void StatusHandOver::progress(std::size_t file, const std::string& name, double fileFraction) {
  if (m_running != file) {
    m_running = file;
    m_held.push_back({file, name, fileFraction});
  } else if (!m_held.empty() && m_held.back().file == file) {
    m_held.back().fileFraction = fileFraction;
  } else {
    m_posts.progress(filesAhead(file, fileFraction));
    return;
  }
  release();
}

void StatusHandOver::linePosted() {
  ++m_lines;
  release();
}

double StatusHandOver::filesAhead(std::size_t file, double fileFraction) const {
  // Converted before subtracting, so more lines than file gives a negative difference instead of
  // wrapping.
  return static_cast<double>(file) - static_cast<double>(m_lines) + fileFraction;
}

void StatusHandOver::release() {
  while (!m_held.empty() && m_held.front().file <= m_lines) {
    const Held next = std::move(m_held.front());
    m_held.pop_front();
    m_posts.status(next.name);
    m_posts.progress(filesAhead(next.file, next.fileFraction));
  }
}

}  // namespace korvalt
