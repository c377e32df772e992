/*
 * Fills the screen opener table with four openers; each one makes its screen, hands over the
 * request's data and pushes the screen from the caller, returning whatever showScreen returns.
 */
#include "screens/seminar/SeminarScreenOpeners.h"

#include "UIKit/UILabel.h"
#include "screens/seminar/NSCompanyInfoViewCtrl.h"
#include "screens/seminar/NSSampleRequestViewCtrl.h"
#include "screens/seminar/UICatlogViewCtrl.h"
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
  setScreenOpener<OpenTradeFairCatalogue>(
      [](const std::shared_ptr<UIViewController>& from, const OpenTradeFairCatalogue& request) {
        auto screen = UICatlogViewCtrl::initWithNibName("UICatlogViewCtrl");
        // setCatlogInfo reloads the table only once it exists; naviTitle_ is made only in
        // loadView, which is why the title is written after showScreen rather than before.
        screen->setCatlogInfo(request.catlogInfo);
        auto shown = showScreen(from, screen, ScreenPresentation::Push);
        screen->naviTitle()->setText(request.title);
        return shown;
      });
  setScreenOpener<OpenCompanyProfile>(
      [](const std::shared_ptr<UIViewController>& from, const OpenCompanyProfile& request) {
        auto screen = NSCompanyInfoViewCtrl::initWithNibName("NSCompanyInfoViewCtrl");
        // Only the account is passed on; the profile page's other state stays at its defaults.
        screen->setUser(request.user);
        return showScreen(from, screen, ScreenPresentation::Push);
      });
  setScreenOpener<OpenSampleRequest>(
      [](const std::shared_ptr<UIViewController>& from, const OpenSampleRequest&) {
        // The request carries nothing the form uses; every opening gives a fresh form.
        return showScreen(from, NSSampleRequestViewCtrl::initWithNibName("NSSampleRequestViewCtrl"),
                          ScreenPresentation::Push);
      });
}
