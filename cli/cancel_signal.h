#pragma once
// SIGINT, SIGTERM and SIGHUP ask the running batch to stop; a second one ends the
// program at once, with the same exit status.

namespace korvalt::cli {

// The exit status of a batch that was asked to stop.
inline constexpr int kInterruptedStatus = 130;

void installCancelHandlers();

// True once SIGINT, SIGTERM or SIGHUP has arrived.
bool cancelRequested();

}  // namespace korvalt::cli
