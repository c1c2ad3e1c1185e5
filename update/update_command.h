#pragma once

namespace korvalt {

// The "Check for Updates" menu command: asks the shared update window to
// fetch the version file and compare it with the installed version.
void checkForUpdatesCommand();

}  // namespace korvalt
