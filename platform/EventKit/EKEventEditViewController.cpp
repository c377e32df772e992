#include "EventKit/EKEventEditViewController.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"

NS_CLASS_IMPLEMENTATION(EKEventEditViewController) {}

namespace {

constexpr CGFloat kEventRowHeight = 44;
constexpr CGFloat kGroupWidth = 300;

// A white group of rows with rounded corners, as the platform's grouped lists draw them; one
// row of the given height when it has no separate rows.
std::shared_ptr<UIView> eventGroup(CGFloat y, int rows, CGFloat height = 0) {
  if (height == 0) height = kEventRowHeight * rows;
  auto group = std::make_shared<UIView>(CGRectMake(10, y, kGroupWidth, height));
  group->setBackgroundColor(UIColor::whiteColor());
  group->layer()->setCornerRadius(8);
  group->layer()->setBorderWidth(1);
  group->layer()->setBorderColor(UIColor::colorWithWhite(0.7, 1)->CGColor());
  for (int row = 1; row < rows; ++row) {
    auto line = std::make_shared<UIView>(CGRectMake(0, kEventRowHeight * row, kGroupWidth, 1));
    line->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));
    group->addSubview(line);
  }
  return group;
}

std::shared_ptr<UITextField> eventField(const std::string& placeholder, int row) {
  auto field = std::make_shared<UITextField>(
      CGRectMake(10, kEventRowHeight * row + 7, kGroupWidth - 20, kEventRowHeight - 14));
  field->setPlaceholder(placeholder);
  field->setAccessibilityLabel(placeholder);
  field->setFont(UIFont::systemFontOfSize(16));
  field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
  return field;
}

// A row of a caption on the left and its value on the right; the value label is returned.
std::shared_ptr<UILabel> eventValueRow(const std::shared_ptr<UIView>& group,
                                       const std::string& name, int row) {
  auto caption = std::make_shared<UILabel>(CGRectMake(10, kEventRowHeight * row, 60, 44));
  caption->setText(name);
  caption->setFont(UIFont::boldSystemFontOfSize(16));
  caption->setBackgroundColor(UIColor::clearColor());
  group->addSubview(caption);
  auto value = std::make_shared<UILabel>(CGRectMake(70, kEventRowHeight * row, 220, 44));
  value->setFont(UIFont::systemFontOfSize(16));
  value->setTextColor(UIColor::colorWithRed(0.22, 0.33, 0.53, 1));
  value->setTextAlignment(UITextAlignmentRight);
  value->setBackgroundColor(UIColor::clearColor());
  value->setAccessibilityLabel(name);
  group->addSubview(value);
  return value;
}

std::string eventTime(NSDateValue date) {
  NSDateFormatter format;
  format.setDateFormat("yyyy年M月d日 HH:mm");
  return format.stringFromDate(date);
}

}  // namespace

EKEventEditViewController::EKEventEditViewController()
    : UINavigationController(std::make_shared<UIViewController>()) {
  auto root = viewControllers().front();
  auto view = root->view();
  view->setBackgroundColor(UIColor::groupTableViewBackgroundColor());

  auto names = eventGroup(12, 2);
  title_ = eventField("标题", 0);
  location_ = eventField("位置", 1);
  names->addSubview(title_);
  names->addSubview(location_);
  view->addSubview(names);

  auto times = eventGroup(12 + 2 * kEventRowHeight + 14, 2);
  start_ = eventValueRow(times, "开始", 0);
  end_ = eventValueRow(times, "结束", 1);
  view->addSubview(times);

  auto notes = eventGroup(12 + 4 * kEventRowHeight + 28, 1, 2 * kEventRowHeight);
  auto caption = std::make_shared<UILabel>(CGRectMake(10, 4, 60, 24));
  caption->setText("备注");
  caption->setFont(UIFont::boldSystemFontOfSize(16));
  caption->setBackgroundColor(UIColor::clearColor());
  notes->addSubview(caption);
  notes_ =
      std::make_shared<UILabel>(CGRectMake(10, 28, kGroupWidth - 20, 2 * kEventRowHeight - 32));
  notes_->setFont(UIFont::systemFontOfSize(14));
  notes_->setTextColor(UIColor::darkGrayColor());
  notes_->setNumberOfLines(3);
  notes_->setBackgroundColor(UIColor::clearColor());
  notes_->setAccessibilityLabel("备注");
  notes->addSubview(notes_);
  view->addSubview(notes);

  auto item = root->navigationItem();
  item->setTitle("添加事件");
  // The bar's items belong to this editor's own root screen, so they never outlive it.
  item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
      "取消", UIBarButtonItemStyle::Bordered, freeSelector("cancel:", [this](const Value&) {
        completeWithAction(EKEventEditViewAction::Canceled);
      })));
  item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      "存储", UIBarButtonItemStyle::Done, freeSelector("done:", [this](const Value&) {
        completeWithAction(EKEventEditViewAction::Saved);
      })));
}

EKEventEditViewController::~EKEventEditViewController() = default;

void EKEventEditViewController::setEventStore(std::shared_ptr<EKEventStore> store) {
  eventStore_ = std::move(store);
  setEvent(EKEvent::eventWithEventStore(eventStore_));
}

void EKEventEditViewController::setEvent(std::shared_ptr<EKEvent> event) {
  event_ = std::move(event);
  showEvent();
}

void EKEventEditViewController::viewWillAppear(bool animated) {
  UINavigationController::viewWillAppear(animated);
  showEvent();
}

void EKEventEditViewController::showEvent() {
  if (!event_) return;
  title_->setText(event_->title);
  location_->setText(event_->location);
  start_->setText(eventTime(event_->startDate));
  end_->setText(eventTime(event_->endDate));
  notes_->setText(event_->notes);
}

void EKEventEditViewController::completeWithAction(EKEventEditViewAction action) {
  if (action == EKEventEditViewAction::Saved && event_) {
    event_->title = title_->text();
    event_->location = location_->text();
  }
  if (auto delegate = editViewDelegate_.lock())
    delegate->eventEditViewControllerDidCompleteWithAction(
        std::static_pointer_cast<EKEventEditViewController>(shared_from_this()), action);
}
