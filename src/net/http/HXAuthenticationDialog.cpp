/*
 * Shows one credentials sheet at a time for requests that a server or proxy challenges, and keeps
 * the others in a process-wide waiting list. presentAuthenticationDialogForRequest either shows a
 * sheet at once or appends the request to that list. show builds the bar and the field table.
 * Login or Cancel answers the sheet's own request together with every waiting one that matches it,
 * then dismisses. When the sheet disappears, viewDidDisappear empties the current slot and, on the
 * next turn, presents the oldest waiting request.
 */
#include "net/http/HXAuthenticationDialog.h"

#include <algorithm>
#include <vector>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"
#include "net/http/HXHTTPRequest.h"

namespace {

// Declared ahead because current and waiting arm the forgetter on every access, so whichever is
// used first sets it up.
void armForgetting();

// Main thread only.  Never destroyed: a dialog or request let go at the process's exit would
// reach what is gone by then.  A restart of the process's state lets go of both.
std::shared_ptr<HXAuthenticationDialog>& current() {
  static auto* dialog = new std::shared_ptr<HXAuthenticationDialog>;
  armForgetting();
  return *dialog;
}

std::vector<std::shared_ptr<HXHTTPRequest>>& waiting() {
  static auto* list = new std::vector<std::shared_ptr<HXHTTPRequest>>;
  armForgetting();
  return *list;
}

void armForgetting() {
  static ProcessState::Forgetter forget([] {
    // Both are moved into locals first, so the dialog and the requests are let go of at the end of
    // the lambda, when the shared slots are already empty; a destructor that reaches them finds
    // nothing left. The clear makes the moved-from vector's emptiness certain.
    auto requests = std::move(waiting());
    waiting().clear();
    auto dialog = std::move(current());
    current().reset();
  });
  forget.arm();
}

// Only a value of 2 counts as a proxy challenge; every other value, including none, is taken as a
// server one.
HXAuthenticationDialog::Type typeFor(const HXHTTPRequest& request) {
  return request.authenticationNeeded() == 2 ? HXAuthenticationDialog::ProxyCredentials
                                             : HXAuthenticationDialog::ServerCredentials;
}

// Who asks: the proxy's host and port, or the server's.
std::string askingHost(const HXHTTPRequest& r, HXAuthenticationDialog::Type type) {
  if (type == HXAuthenticationDialog::ProxyCredentials) return r.proxyHost();
  auto url = r.url();
  return url ? url->host().value_or("") : std::string();
}

// nullopt when there is no URL or the URL names no port; two such requests still compare equal
// when matching credentials.
std::optional<int> askingPort(const HXHTTPRequest& r, HXAuthenticationDialog::Type type) {
  if (type == HXAuthenticationDialog::ProxyCredentials) return r.proxyPort();
  auto url = r.url();
  return url ? url->port() : std::nullopt;
}

// Lowercased so that "HTTPS" and "https" are the same, both for the footer's clear-text test and
// for matching waiting requests.
std::string urlScheme(const HXHTTPRequest& r) {
  auto url = r.url();
  return url ? lowercaseASCIIString(url->scheme().value_or("")) : std::string();
}

const std::string& realmOf(const HXHTTPRequest& r, HXAuthenticationDialog::Type type) {
  return type == HXAuthenticationDialog::ProxyCredentials ? r.proxyAuthenticationRealm()
                                                          : r.authenticationRealm();
}

const std::string& schemeOf(const HXHTTPRequest& r, HXAuthenticationDialog::Type type) {
  return type == HXAuthenticationDialog::ProxyCredentials ? r.proxyAuthenticationScheme()
                                                          : r.authenticationScheme();
}

bool isPad() {
  return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

// Does nothing while a sheet is shown or nothing waits; otherwise takes the oldest waiting
// request, so requests are answered in the order they arrived.
void presentNextWaitingRequest() {
  if (current() || waiting().empty()) return;
  auto next = waiting().front();
  waiting().erase(waiting().begin());
  auto dialog = std::make_shared<HXAuthenticationDialog>(next);
  current() = dialog;
  dialog->show();
}

}  // namespace

// A null request is ignored. While a sheet is up, the request only joins the waiting list; the
// same request is not checked for twice.
void HXAuthenticationDialog::presentAuthenticationDialogForRequest(
    const std::shared_ptr<HXHTTPRequest>& request) {
  if (!request) return;
  if (current()) {
    waiting().push_back(request);
    return;
  }
  auto dialog = std::make_shared<HXAuthenticationDialog>(request);
  current() = dialog;
  dialog->show();
}

std::shared_ptr<HXAuthenticationDialog> HXAuthenticationDialog::currentDialog() {
  return current();
}

// type_ reads *request_ in the initializer, which works because request_ is declared before type_
// and is already set.
HXAuthenticationDialog::HXAuthenticationDialog(std::shared_ptr<HXHTTPRequest> request)
    : request_(std::move(request)), type_(typeFor(*request_)) {}

// Removes the invisible presenting view from its window, but only when the view was loaded, so
// tearing down never creates it.
HXAuthenticationDialog::~HXAuthenticationDialog() {
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
  if (presentingController_ && presentingController_->isViewLoaded())
    presentingController_->view()->removeFromSuperview();
}

// Created lazily as a zero-size view with interaction off, added to the first window; with no
// window it stays detached.
std::shared_ptr<HXAutorotatingViewController> HXAuthenticationDialog::presentingController() {
  if (!presentingController_) {
    presentingController_ = std::make_shared<HXAutorotatingViewController>();
    auto view = presentingController_->view();
    view->setFrame(CGRectZero);
    view->setUserInteractionEnabled(false);
    auto windows = UIApplication::sharedApplication()->windows();
    if (!windows.empty()) windows.front()->addSubview(view);
  }
  return presentingController_;
}

bool HXAuthenticationDialog::isNTLM() const {
  return schemeOf(*request_, type_) == kCFHTTPAuthenticationSchemeNTLM;
}

// Landscape gets an empty prompt, which also makes the bar 30 points shorter in show.
std::string HXAuthenticationDialog::showTitle() const {
  auto orientation = UIApplication::sharedApplication()->statusBarOrientation();
  if (orientation != UIInterfaceOrientation::Portrait &&
      orientation != UIInterfaceOrientation::PortraitUpsideDown)
    return {};
  return type_ == ProxyCredentials ? "Login to this secure proxy server."
                                   : "Login to this secure server.";
}

// Section 0 rows 0 and 1 map to fields 0 and 1; section 1 row 0 maps to field 2 only under NTLM.
// For example, {1,0} without NTLM gives nullptr. Before show has filled fields_, every path gives
// nullptr.
std::shared_ptr<UITextField> HXAuthenticationDialog::textFieldAt(const NSIndexPath& p) const {
  size_t index = p.section == 0 ? size_t(p.row) : 2;
  if (p.row < 0 || (p.section == 0 && p.row > 1) || (p.section == 1 && (p.row != 0 || !isNTLM())) ||
      p.section > 1 || index >= fields_.size())
    return nullptr;
  return fields_[index];
}

void HXAuthenticationDialog::show() {
  auto self = std::static_pointer_cast<HXAuthenticationDialog>(shared_from_this());
  std::weak_ptr<HXAuthenticationDialog> weak = self;
  NSNotificationCenter::defaultCenter()->addObserver(
      weak, selector(weak, &HXAuthenticationDialog::keyboardWillShow, "keyboardWillShow:"),
      UIKeyboardWillShowNotification, Value());

  auto root = view();
  // Only the root's topmost subview is removed before the bar and table are built.
  if (!root->subviews().empty()) root->subviews().back()->removeFromSuperview();
  CGRect bounds = root->bounds();
  std::string prompt = showTitle();
  // A bar with a prompt is taller, the prompt standing above the title.
  CGFloat promptHeight = prompt.empty() ? 0 : 30;
  // In portrait, for example, the bar is kHeight + 30 with the prompt label above the title; in
  // landscape it is plain kHeight.
  CGFloat barHeight = UINavigationBar::kHeight + promptHeight;
  bar_ = std::make_shared<UINavigationBar>(CGRectMake(0, 0, bounds.size.width, barHeight));
  if (!prompt.empty()) {
    auto promptLabel = std::make_shared<UILabel>(CGRectMake(0, 0, bounds.size.width, promptHeight));
    promptLabel->setText(prompt);
    promptLabel->setTextAlignment(UITextAlignmentCenter);
    bar_->addSubview(promptLabel);
  }
  // The 80-point margins leave room for the 70-wide Cancel at x 5 and Login at width - 75.
  auto title = std::make_shared<UILabel>(
      CGRectMake(80, promptHeight, bounds.size.width - 160, UINavigationBar::kHeight));
  title->setText(askingHost(*request_, type_));
  title->setTextAlignment(UITextAlignmentCenter);
  bar_->addSubview(title);
  auto cancel = UIButton::buttonWithType(UIButtonType::Custom);
  cancel->setFrame(CGRectMake(5, promptHeight + 7, 70, 30));
  cancel->setTitle("Cancel", UIControlStateNormal);
  cancel->addTarget(selector(weak, &HXAuthenticationDialog::cancelAuthenticationFromDialog,
                             "cancelAuthenticationFromDialog:"),
                    UIControlEventTouchUpInside);
  bar_->addSubview(cancel);
  auto login = UIButton::buttonWithType(UIButtonType::Custom);
  login->setFrame(CGRectMake(bounds.size.width - 75, promptHeight + 7, 70, 30));
  login->setTitle("Login", UIControlStateNormal);
  login->addTarget(selector(weak, &HXAuthenticationDialog::loginWithCredentialsFromDialog,
                            "loginWithCredentialsFromDialog:"),
                   UIControlEventTouchUpInside);
  bar_->addSubview(login);
  root->addSubview(bar_);

  // All three fields are built even without NTLM; the domain field shows only when the second
  // section exists. Field 0 takes focus once the table is loaded.
  fields_.clear();
  for (const char* placeholder : {"User", "Password", "Domain"}) {
    auto field = std::make_shared<UITextField>(CGRectZero);
    field->setPlaceholder(placeholder);
    field->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    field->traits().autocorrectionType = UITextAutocorrectionType::No;
    field->setSecureTextEntry(std::string_view(placeholder) == "Password");
    fields_.push_back(std::move(field));
  }
  tableView_ = std::make_shared<UITableView>(
      CGRectMake(0, barHeight, bounds.size.width, bounds.size.height - barHeight),
      UITableViewStyle::Grouped);
  // The sheet is its own data source and delegate, held weakly by the table.
  tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  root->addSubview(tableView_);
  tableView_->reloadData();
  fields_[0]->becomeFirstResponder();

  presentingController()->presentModalViewController(self, true);
}

long HXAuthenticationDialog::numberOfSectionsInTableView(const std::shared_ptr<UITableView>&) {
  return isNTLM() ? 2 : 1;
}

long HXAuthenticationDialog::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                            long section) {
  // Any section other than 0 has the single domain row.
  return section == 0 ? 2 : 1;
}

std::shared_ptr<UITableViewCell> HXAuthenticationDialog::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) {
  // Few rows, each with a field of its own: no reuse.
  auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "");
  if (auto field = textFieldAt(indexPath)) {
    // The field fills the cell's content, inset 10 points on each side.
    field->setFrame(CGRectInset(cell->contentView()->bounds(), 10, 10));
    cell->contentView()->addSubview(field);
  }
  return cell;
}

std::string HXAuthenticationDialog::tableViewTitleForHeaderInSection(
    const std::shared_ptr<UITableView>&, long section) {
  return section == 0 ? realmOf(*request_, type_) : std::string();
}

std::string HXAuthenticationDialog::tableViewTitleForFooterInSection(
    const std::shared_ptr<UITableView>& table, long section) {
  // The footer goes on the last section only: section 1 under NTLM, section 0 otherwise.
  if (section != numberOfSectionsInTableView(table) - 1) return {};
  // Clear only for Basic over a scheme other than https; for example, Basic over http is clear,
  // while Digest over http reads "securely".
  bool clear = schemeOf(*request_, type_) == kCFHTTPAuthenticationSchemeBasic &&
               urlScheme(*request_) != "https";
  return clear ? "Password will be sent in the clear." : "Password will be sent securely.";
}

CGFloat HXAuthenticationDialog::tableViewHeightForHeaderInSection(
    const std::shared_ptr<UITableView>&, long section) {
  // Only the first section gets an explicit header height: 54 on a pad, 30 elsewhere.
  if (section != 0) return -1;
  return isPad() ? 54 : 30;
}

CGFloat HXAuthenticationDialog::tableViewHeightForFooterInSection(
    const std::shared_ptr<UITableView>& table, long section) {
  return section == numberOfSectionsInTableView(table) - 1 ? 30 : -1;
}

void HXAuthenticationDialog::keyboardWillShow(const Value& notification) {
  // A pad shows no inset change, and nothing happens before the table exists.
  if (isPad() || !tableView_) return;
  const Value& n = notification;
  // The argument is either a notification object, whose userInfo is read, or the info value
  // itself.
  Value info = n.isObject() ? Value() : n;
  if (auto note = n.isObject() ? std::dynamic_pointer_cast<NSNotification>(n.object()) : nullptr)
    info = note->userInfo();
  CGFloat height = CGRectValue(info[UIKeyboardFrameEndUserInfoKey]).size.height;
  UIEdgeInsets insets = tableView_->contentInset();
  // The bottom inset grows to the keyboard's height so the fields can scroll clear of it.
  insets.bottom = height;
  tableView_->setContentInset(insets);
  UIEdgeInsets indicators = tableView_->scrollIndicatorInsets();
  indicators.bottom = height;
  tableView_->setScrollIndicatorInsets(indicators);
}

std::vector<std::shared_ptr<HXHTTPRequest>>
HXAuthenticationDialog::takeRequestsNeedingTheseCredentials() {
  std::vector<std::shared_ptr<HXHTTPRequest>> answered;
  const HXHTTPRequest& own = *request_;
  auto& list = waiting();
  // Matches are erased from the waiting list, so no second sheet is ever presented for them.
  for (auto it = list.begin(); it != list.end();) {
    const HXHTTPRequest& r = **it;
    bool same = typeFor(r) == type_ && askingHost(r, type_) == askingHost(own, type_) &&
                askingPort(r, type_) == askingPort(own, type_) && urlScheme(r) == urlScheme(own) &&
                realmOf(r, type_) == realmOf(own, type_);
    if (same) {
      answered.push_back(*it);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  // The sheet's own request goes last, after every match.
  answered.push_back(request_);
  return answered;
}

void HXAuthenticationDialog::loginWithCredentialsFromDialog(const Value&) {
  // Reads a field's text, or an empty string when that field was never built.
  auto text = [&](size_t i) { return i < fields_.size() ? fields_[i]->text() : std::string(); };
  // Each answered request gets the same typed text, the domain only under NTLM, and is retried
  // before the sheet goes.
  for (auto& r : takeRequestsNeedingTheseCredentials()) {
    if (type_ == ProxyCredentials) {
      r->setProxyUsername(text(0));
      r->setProxyPassword(text(1));
      if (isNTLM()) r->setProxyDomain(text(2));
    } else {
      r->setUsername(text(0));
      r->setPassword(text(1));
      if (isNTLM()) r->setDomain(text(2));
    }
    r->retryUsingSuppliedCredentials();
  }
  dismiss();
}

void HXAuthenticationDialog::cancelAuthenticationFromDialog(const Value&) {
  // Cancelling fails the sheet's own request and every waiting one that matched, not just one.
  for (auto& r : takeRequestsNeedingTheseCredentials()) r->cancelAuthentication();
  dismiss();
}

void HXAuthenticationDialog::dismiss() {
  // The keyboard is put away before the modal sheet is dismissed.
  for (auto& field : fields_) field->resignFirstResponder();
  presentingController()->dismissModalViewControllerAnimated(true);
}

void HXAuthenticationDialog::viewDidDisappear(bool) {
  // Only the sheet held as current empties the slot; any other sheet leaves the queue untouched.
  if (current().get() != this) return;
  // Kept until the next turn: this call comes from the sheet itself.
  auto gone = current();
  current().reset();
  // With a delay of 0 the cleanup runs on the next turn: the presenting view leaves its window,
  // then the next waiting request gets its sheet.
  performAfterDelay(
      [gone] {
        if (gone->presentingController_ && gone->presentingController_->isViewLoaded())
          gone->presentingController_->view()->removeFromSuperview();
        presentNextWaitingRequest();
      },
      0);
}
