#include "update_command.h"

#include "novelo_window_controller.h"
#include "shared_update_controller.h"
#include "update_settings.h"

namespace korvalt {

void checkForUpdatesCommand() {
  NoveloWindowController& controller = sharedUpdateController();
  controller.startUpdateCheck(QStringLiteral("Korvalt"), installedVersion(), versionFileAddress(), 0, QString());
}

}  // namespace korvalt
