#include "screens/seminar/SeminarScreenOpeners.h"

#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "ui/framework/ScreenOpeners.h"

void registerSeminarScreenOpeners() {
  setScreenOpener<OpenSeminar>(
      [](const std::shared_ptr<UIViewController>& from, const OpenSeminar& request) {
        auto screen = UISeminarToolViewCtrl::create();
        screen->setToolBarType(request.toolBarType);
        screen->setSeminar(request.seminar);
        return showScreen(from, screen, ScreenPresentation::Push);
      });
}
