/*
 * Installs the openers of the account screens. Five kinds each show a new controller with their
 * request's presentation. The modal web page is shown first and only then loads the request's page
 * in its web view. The questionnaire lays a guide view over the calling screen's view instead of
 * opening a screen.
 */
#include "screens/account/AccountScreenOpeners.h"

#include "screens/account/ModalWebViewController.h"
#include "screens/account/UIAccountViewController.h"
#include "screens/account/UIChannelModifyView.h"
#include "screens/account/UIHelpViewController.h"
#include "screens/account/UIModifyViewCtrl.h"
#include "screens/account/UIRegViewCtrl.h"
#include "screens/account/UISetupViewController.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

using Screen = std::shared_ptr<UIViewController>;

// The opener of a kind whose screen is made with a plain init.
template <class Request, class Controller>
void installPlain() {
  // The request's fields are not read, so each call builds a fresh Controller from its plain
  // constructor.
  setScreenOpener<Request>([](const Screen& from, const Request&) {
    return showScreen(from, std::make_shared<Controller>(), Request::kPresentation);
  });
}

}  // namespace

void registerAccountScreenOpeners() {
  installPlain<OpenSettings, UISetupViewController>();
  installPlain<OpenAccount, UIAccountViewController>();
  installPlain<OpenHelp, UIHelpViewController>();
  installPlain<OpenProfileForm, UIRegViewCtrl>();
  installPlain<OpenChannelEditor, UIModifyViewCtrl>();
  setScreenOpener<OpenModalWebPage>([](const Screen& from, const OpenModalWebPage& request) {
    auto page = std::make_shared<ModalWebViewController>();
    // A failed show returns an empty screen and loads nothing.
    if (!showScreen(from, page, OpenModalWebPage::kPresentation)) return Screen();
    if (auto web = page->myWebView(); web && request.request) web->loadRequest(request.request);
    return Screen(page);
  });
  // A guide over the opening screen, not a screen of its own.
  setScreenOpener<OpenQuestionnaire>([](const Screen& from, const OpenQuestionnaire&) {
    from->view()->addSubview(UIChannelModifyView::initWithGuideView());
    // No screen is opened, so an empty screen is returned.
    return Screen();
  });
}
