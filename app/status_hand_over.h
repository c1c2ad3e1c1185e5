#pragma once
// Hands the worker's news of a batch to the window in the order the window
// shows a file's steps: its status, then its progress, then its line, one
// file after another. Outputs are flushed while the next file converts, so
// a file's status would otherwise come before the line of the file ahead.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace korvalt {

class StatusHandOver {
 public:
  struct Posts {
    std::function<void(const std::string& name)> status;  // a file's conversion begins
    // The running file's place in the batch beyond the files whose lines
    // are out (1.5: the file ahead converted, this one half).
    std::function<void(double filesAhead)> progress;
  };

  explicit StatusHandOver(Posts posts);

  // The worker's news, in the order it has them: where the running file is,
  // and that the line of the next file was posted.
  void progress(std::size_t file, const std::string& name, double fileFraction);
  void linePosted();

 private:
  struct Held {
    std::size_t file;
    std::string name;
    double fileFraction;
  };
  double filesAhead(std::size_t file, double fileFraction) const;
  // Hands over the statuses whose previous lines are out.
  void release();

  Posts m_posts;
  std::size_t m_lines = 0;               // lines handed over
  std::optional<std::size_t> m_running;  // the file of the latest progress
  std::deque<Held> m_held;               // statuses waiting for their previous lines, oldest first
};

}  // namespace korvalt
