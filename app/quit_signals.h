#pragma once
// SIGINT, SIGTERM and SIGHUP quit the program the ordinary way, so the file
// being converted is stopped and its temporary file removed; a second
// signal ends the program at once.

class QObject;

namespace korvalt {

// Call once the application object exists; parent owns the listener.
void quitOnTerminationSignals(QObject* parent);

}  // namespace korvalt
