/*
 * Wraps the platform action sheet and alert as popup controllers whose buttons may each carry a
 * URL, kept in URLs_ at the same index as the button. Each show sets the sheet's or alert's popup
 * link to the controller before showing and drops it again when showing failed. When a button
 * dismisses the sheet or alert, the delegate's controller-level hook decides whether that button's
 * URL is opened through ULOpenURLString, and the platform-style did-dismiss call is passed on
 * afterwards. Every other platform delegate call is passed straight to the weakly held delegate,
 * and nothing is sent once that delegate is gone.
 */
#include "uilib/navigator/ULActionSheetController.h"

#include "Foundation/NSClass.h"
#include "uilib/navigator/ULNavigator.h"

namespace {

// Shared by both controllers. An index that is negative or past the stored URLs answers the empty
// text, so with URLs {"a", ""} both 2 and -1 give "", the same as the button at index 1, which has
// no URL.
std::string urlAt(const std::vector<std::string>& urls, long index) {
  if (index < 0 || size_t(index) >= urls.size()) return {};
  return urls[size_t(index)];
}

}  // namespace

// ---- ULActionSheetController

std::shared_ptr<ULActionSheetController> ULActionSheetController::initWithTitle(
    const std::string& title, std::weak_ptr<ULActionSheetControllerDelegate> delegate) {
  auto controller = std::make_shared<ULActionSheetController>();
  controller->delegate_ = std::move(delegate);
  // Only a non-empty title is handed to the sheet.
  if (!title.empty()) controller->actionSheet()->setTitle(title);
  return controller;
}

std::shared_ptr<ULActionSheet> ULActionSheetController::actionSheet() {
  // Relies on the view being the ULActionSheet that loadView installs; a subclass that sets
  // another view must keep that type.
  return std::static_pointer_cast<ULActionSheet>(view());
}

void ULActionSheetController::loadView() {
  auto sheet = std::make_shared<ULActionSheet>();
  // The sheet reaches the controller through a weak delegate link, so that link alone never keeps
  // the controller alive.
  sheet->setDelegate(weakSelf<ULActionSheetController>());
  setView(sheet);
}

long ULActionSheetController::addButtonWithTitle(const std::string& title, const std::string& URL) {
  // The URL is stored even when empty, so the URL index stays equal to the button index as long as
  // every button goes through these add methods.
  URLs_.push_back(URL);
  return actionSheet()->addButtonWithTitle(title);
}

long ULActionSheetController::addCancelButtonWithTitle(const std::string& title,
                                                       const std::string& URL) {
  long index = addButtonWithTitle(title, URL);
  actionSheet()->setCancelButtonIndex(index);
  return index;
}

long ULActionSheetController::addDestructiveButtonWithTitle(const std::string& title,
                                                            const std::string& URL) {
  long index = addButtonWithTitle(title, URL);
  actionSheet()->setDestructiveButtonIndex(index);
  return index;
}

std::string ULActionSheetController::buttonURLAtIndex(long index) const {
  return urlAt(URLs_, index);
}

void ULActionSheetController::holdWhileShown(const std::shared_ptr<ULActionSheet>& sheet) {
  // A sheet that did not come on screen drops its popup link, so a failed show does not leave the
  // controller held.
  if (!sheet->isVisible()) sheet->setPopupViewController(nullptr);
}

void ULActionSheetController::showInView(const std::shared_ptr<UIView>& view, bool animated) {
  viewWillAppear(animated);
  auto sheet = actionSheet();
  // The link is set before showing so that the controller is held by the time the sheet appears;
  // it is nullptr when the controller is not owned by a shared_ptr.
  sheet->setPopupViewController(weakSelf<UIViewController>().lock());
  sheet->showInView(view);
  holdWhileShown(sheet);
  viewDidAppear(animated);
}

void ULActionSheetController::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item,
                                                    bool animated) {
  viewWillAppear(animated);
  auto sheet = actionSheet();
  sheet->setPopupViewController(weakSelf<UIViewController>().lock());
  sheet->showFromBarButtonItem(item, animated);
  holdWhileShown(sheet);
  viewDidAppear(animated);
}

void ULActionSheetController::showFromRect(CGRect rect, const std::shared_ptr<UIView>& view,
                                           bool animated) {
  viewWillAppear(animated);
  auto sheet = actionSheet();
  sheet->setPopupViewController(weakSelf<UIViewController>().lock());
  sheet->showFromRect(rect, view, animated);
  holdWhileShown(sheet);
  viewDidAppear(animated);
}

void ULActionSheetController::dismissPopupViewControllerAnimated(bool animated) {
  // Keeps the controller alive for the rest of the call, whatever the dismissal releases.
  auto me = weakSelf<UIViewController>().lock();
  viewWillDisappear(animated);
  auto sheet = actionSheet();
  // Dismisses with the cancel button's index, so the dismissal is reported as if cancel had been
  // tapped.
  sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), animated);
  viewDidDisappear(animated);
}

void ULActionSheetController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
  if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void ULActionSheetController::actionSheetCancel(const std::shared_ptr<UIActionSheet>& sheet) {
  if (auto d = delegate()) d->actionSheetCancel(sheet);
}

void ULActionSheetController::willPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) {
  if (auto d = delegate()) d->willPresentActionSheet(sheet);
}

void ULActionSheetController::didPresentActionSheet(const std::shared_ptr<UIActionSheet>& sheet) {
  if (auto d = delegate()) d->didPresentActionSheet(sheet);
}

void ULActionSheetController::actionSheetWillDismissWithButtonIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
  if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(sheet, buttonIndex);
}

void ULActionSheetController::actionSheetDidDismissWithButtonIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
  auto me = weakSelf<UIViewController>().lock();
  // An index without a URL, such as the platform's -1 for no button, gives the empty text, so
  // nothing is opened, but the delegate still hears both calls.
  std::string URL = buttonURLAtIndex(buttonIndex);
  bool open = true;
  if (auto d = delegate())
    open = d->actionSheetControllerDidDismissWithButtonIndex(*this, buttonIndex, URL);
  // A delegate answering false, or no delegate at all with an empty URL, keeps the navigator from
  // opening anything.
  if (open && !URL.empty()) ULOpenURLString(URL);
  // The delegate is looked up again because opening the URL may have released it.
  if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(sheet, buttonIndex);
}

// ---- ULAlertViewController

ULAlertViewController::~ULAlertViewController() {
  // Clears the alert's delegate link so that the alert no longer calls into this controller; the
  // isViewLoaded check keeps the destructor from creating a view.
  if (isViewLoaded()) std::static_pointer_cast<ULAlertView>(view())->setDelegate({});
}

std::shared_ptr<ULAlertViewController> ULAlertViewController::initWithTitle(
    const std::string& title, const std::string& message,
    std::weak_ptr<ULAlertViewControllerDelegate> delegate) {
  auto controller = std::make_shared<ULAlertViewController>();
  controller->delegate_ = std::move(delegate);
  // alertView() goes through view(), and only non-empty texts are set on the alert.
  if (!title.empty()) controller->alertView()->setTitle(title);
  if (!message.empty()) controller->alertView()->setMessage(message);
  return controller;
}

std::shared_ptr<ULAlertView> ULAlertViewController::alertView() {
  return std::static_pointer_cast<ULAlertView>(view());
}

void ULAlertViewController::loadView() {
  auto alert = std::make_shared<ULAlertView>();
  alert->setDelegate(weakSelf<ULAlertViewController>());
  setView(alert);
}

long ULAlertViewController::addButtonWithTitle(const std::string& title, const std::string& URL) {
  URLs_.push_back(URL);
  return alertView()->addButtonWithTitle(title);
}

long ULAlertViewController::addCancelButtonWithTitle(const std::string& title,
                                                     const std::string& URL) {
  long index = addButtonWithTitle(title, URL);
  alertView()->setCancelButtonIndex(index);
  return index;
}

std::string ULAlertViewController::buttonURLAtIndex(long index) const {
  return urlAt(URLs_, index);
}

// The view argument is ignored because show() places the alert by itself.
void ULAlertViewController::showInView(const std::shared_ptr<UIView>&, bool animated) {
  viewWillAppear(animated);
  auto alert = alertView();
  alert->setPopupViewController(weakSelf<UIViewController>().lock());
  alert->show();
  // As with holdWhileShown on the sheet, an alert that did not come on screen drops its popup
  // link.
  if (!alert->isVisible()) alert->setPopupViewController(nullptr);
  viewDidAppear(animated);
}

void ULAlertViewController::dismissPopupViewControllerAnimated(bool animated) {
  // Holds the controller until the dismissal calls have run.
  auto me = weakSelf<UIViewController>().lock();
  viewWillDisappear(animated);
  auto alert = alertView();
  // Dismisses with the cancel button's index, as if cancel had been tapped.
  alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), animated);
  viewDidDisappear(animated);
}

void ULAlertViewController::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                                          long buttonIndex) {
  if (auto d = delegate()) d->alertViewClickedButtonAtIndex(alert, buttonIndex);
}

void ULAlertViewController::alertViewWillDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alert, long buttonIndex) {
  if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(alert, buttonIndex);
}

void ULAlertViewController::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alert, long buttonIndex) {
  auto me = weakSelf<UIViewController>().lock();
  // The same rules apply as for the sheet: the delegate's hook can stop the URL from opening, and
  // the did-dismiss call is always forwarded.
  std::string URL = buttonURLAtIndex(buttonIndex);
  bool open = true;
  if (auto d = delegate())
    open = d->alertViewControllerDidDismissWithButtonIndex(*this, buttonIndex, URL);
  if (open && !URL.empty()) ULOpenURLString(URL);
  if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(alert, buttonIndex);
}

NS_CLASS_IMPLEMENTATION(ULActionSheetController) {}
NS_CLASS_IMPLEMENTATION(ULAlertViewController) {}
