#pragma once
// The update window's four states and its fixed frames, for the tests of its
// layout, its keys and its texts in every language and scale.

#include <QRect>
#include <QWidget>
#include <vector>

#include "update/core/novelo_ergebnis.h"
#include "update/novelo_window_controller.h"
#include "update/spinning_wheel.h"

namespace korvalt::test {

struct UpdateState {
  const char* name;
  bool waiting;  // only the waiting state, no result
  NoveloErgebnis result;
  int status;
};

inline std::vector<UpdateState> everyUpdateState() {
  const std::u16string site = u"https://www.korvalt.example/korvalt";
  return {
      {"waiting", true, {}, 0},
      {"newer version",
       false,
       {true, true, u"1.10.12", u"Korvalt 1.10.12\n\n- Stop a batch without quitting.",
        u"https://www.korvalt.example/downloads/korvalt-1.10.12.tar.gz", site},
       200},
      {"up to date", false, {false, true, u"", u"", u"", site}, 200},
      {"failure", false, {}, 0},
  };
}

inline void showState(NoveloWindowController& controller, const UpdateState& state) {
  controller.showLoadingState();
  if (!state.waiting) controller.showResult(state.result, state.status);
}

struct ControlFrame {
  QWidget* control;
  QRect frame;
};

// Each control's frame from the top-left corner of the 620 × 310 content
// area, one point a pixel.
inline std::vector<ControlFrame> updateWindowFrames(const NoveloWindowController& controller) {
  return {
      {controller.imgAppIcon, {20, 20, 64, 64}},
      {controller.lblInfoBoldLine, {110, 22, 490, 22}},
      {controller.lblInfoWithVersionNumbers, {110, 48, 490, 32}},
      {controller.lblReleaseNotes, {110, 87, 490, 18}},
      {controller.scrollReleaseNotes, {110, 110, 490, 142}},
      {controller.progressWheel1, {36, 212, 32, 32}},
      {controller.btnAskMeLater, {110, 264, 156, 32}},
      {controller.btnGotoProductWebsite, {277, 264, 156, 32}},
      {controller.btnDownloadUpdate, {444, 264, 156, 32}},
  };
}

}  // namespace korvalt::test
