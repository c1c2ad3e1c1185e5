/*
 * Passes the program's name, version and version file address to the one shared window, so
 * repeated commands reuse that window.
 */
#include "update/update_command.h"

#include "update/novelo_window_controller.h"
#include "update/shared_update_controller.h"
#include "update/update_settings.h"

namespace korvalt {

void checkForUpdatesCommand() {
  NoveloWindowController& controller = sharedUpdateController();
  controller.startUpdateCheck(QStringLiteral("Korvalt"), installedVersion(), versionFileAddress(), 0, QString());
}

}  // namespace korvalt
