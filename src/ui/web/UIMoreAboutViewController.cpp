/*
 * Builds the about screen, whose page address is made from the configured server's base URL and
 * the bundle version, and opens that page in place of whatever URL it is given. viewDidLoad
 * restyles the outlets that are set when the theme selection is not 1, loads the navigation bar,
 * then sizes the web view between the top bar and the tool bar. The appear hooks size it again
 * after the base class has done its own work. serverChange and openQ29X pass straight through to
 * the config engine and the application.
 */
#include "ui/web/UIMoreAboutViewController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

std::string UIMoreAboutViewController::aboutPageURL() {
  Value version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
  return NSConfig::engine()->serverURL() + "/about/about.html?v=i_" + version.description();
}

void UIMoreAboutViewController::initWithNavigatorURL(const std::shared_ptr<NSURL>&,
                                                     const ValueDictionary& query) {
  ULWebController::initWithNavigatorURL(NSURL::URLWithString(aboutPageURL()), query);
}

void UIMoreAboutViewController::viewDidLoad() {
  AppWebScreen::viewDidLoad();
  // Any selection other than 1 swaps in the "_theme1" images and UIBkImageView's font colour.
  if (NSGlobe::getEngine()->getCurThemeSelect() != 1) {
    // Only outlets that an interface file filled take the other theme's look.
    if (topBar) topBar->setImage(UIImage::imageNamed("topBar_theme1"));
    if (titleLabel()) titleLabel()->setTextColor(UIBkImageView::getFontColor());
    if (backButton) {
      backButton->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
      backButton->setBackgroundImage(UIImage::imageNamed("leftBtn_theme1"), UIControlStateNormal);
    }
  }
  // The navigation bar is loaded before fitting, so the fit measures against the tool bar's
  // current frame.
  loadNavigationBar();
  fitPageBetweenBars();
}

void UIMoreAboutViewController::viewWillAppear(bool animated) {
  // Only the text cells that are set are redrawn; empty ones are skipped.
  for (auto* text : {&infoText, &serverText, &lawText})
    if (*text) (*text)->setNeedsDisplay();
  ULWebController::viewWillAppear(animated);
  // The tool bar has come to the bottom of the view as shown.
  fitPageBetweenBars();
}

void UIMoreAboutViewController::viewDidAppear(bool animated) {
  ULWebController::viewDidAppear(animated);
  fitPageBetweenBars();
}

void UIMoreAboutViewController::fitPageBetweenBars() {
  // From under the top bar down to the tool bar, whose top the page's last line must reach.
  auto web = webView();
  if (!web) return;
  CGRect f = web->frame();
  // Without a tool bar the page keeps its own bottom edge. Example: a tool bar at y 416 gives a
  // height of 416 − kBarHeight.
  CGFloat bottom = toolbar() ? toolbar()->frame().origin.y : CGRectGetMaxY(f);
  web->setFrame(CGRectMake(f.origin.x, kBarHeight, f.size.width, bottom - kBarHeight));
}

void UIMoreAboutViewController::serverChange(long selectedSegmentIndex) {
  // Index 0 passes false and every other index passes true.
  NSConfig::engine()->changeServer(selectedSegmentIndex != 0);
}

void UIMoreAboutViewController::openQ29X(const Value&) {
  UIApplication::sharedApplication()->openURL(NSURL::URLWithString(kSiblingStoreURL));
}

NS_CLASS_IMPLEMENTATION(UIMoreAboutViewController) {}
