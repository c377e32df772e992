// The topic item: the topic's name between two topic marks, a dotted rule, its note and its
// read and join counts, on the topic frame picture.
#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSString.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "model/NSTopic.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/widgets/UIImageLabel.h"

namespace {

// The markup that UIImageLabel shows as a topic picture. It is set on both sides of the name.
constexpr std::string_view kTopicMark = "<img alt=\"img\" src=\"topicImg\">";

std::shared_ptr<UILabel> clearTopicLabel(CGRect frame, std::string text,
                                         std::shared_ptr<UIColor> colour) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(std::move(colour));
  label->setText(std::move(text));
  return label;
}

}  // namespace

// The delegate, list kind and index are stored whatever the item is. A non-topic item returns the
// bare 160-point cell. Every other view is added to the frame picture rather than to the cell, and
// the cell ends 20 points below the frame.
std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    ListKind actionType, NSIndexPath index) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, 290, 160));
  view->setWeiboitem(item);
  view->setCellDelegate(std::move(delegate));
  view->setActionType(actionType);
  view->setIndexPath(index);
  auto topic = std::dynamic_pointer_cast<NSTopic>(item);
  if (!topic) return view;
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;

  auto frame = std::make_shared<UIImageView>(CGRectMake(0, 0, 290, 100));
  frame->setTag(kTopicFrameTag);
  frame->setImage(UIImage::imageNamed(day ? "topicFrame" : "topicFrame_theme1"));
  view->addSubview(frame);

  auto font15 = UIFont::systemFontOfSize(15);
  auto title = UIImageLabel::initWithFrame(CGRectMake(10, 5, 270, 30));
  title->setText(std::string(kTopicMark) + " " + topic->name + " " + std::string(kTopicMark));
  if (!day) title->setTextColor(UIBkImageView::getFontColor());
  title->setMyFont(font15);
  // The title is measured with twelve leading spaces holding the marks' room instead of the
  // markup, and its frame is set to that measured size.
  CGSize titleSize = sizeWithFont("            " + topic->name, font15, CGSizeMake(270, 1000),
                                  title->lineBreakMode());
  title->setFrame(CGRectMake(10, 5, titleSize.width, titleSize.height));
  frame->addSubview(title);
  // T is the title's height, and every row below is stacked from it.
  CGFloat T = titleSize.height;

  // A space followed by 57 dots, in grey and 10 points tall, draws the dotted rule under the
  // title.
  frame->addSubview(clearTopicLabel(CGRectMake(5, T + 5, 280, 10), " " + std::string(57, '.'),
                                    UIColor::grayColor()));

  auto query = clearTopicLabel(CGRectMake(10, T + 15, 270, 10), topic->query, UIColor::grayColor());
  query->setFont(font15);
  // Zero lines lets the note wrap. Its frame comes from measuring it within 270 by 1000 points.
  query->setNumberOfLines(0);
  CGSize querySize =
      sizeWithFont(topic->query, font15, CGSizeMake(270, 1000), query->lineBreakMode());
  query->setFrame(CGRectMake(10, T + 15, querySize.width, querySize.height));
  frame->addSubview(query);

  CGFloat y = T + 15 + querySize.height;
  // The counts are cast to long long to match the %lld specifiers.
  std::string countText = stringWithFormat("浏览(%lld) 参与(%lld)", (long long)topic->readAmount,
                                           (long long)topic->amount);
  auto counts = clearTopicLabel(CGRectMake(10, y, 270, 20), countText,
                                day ? UIColor::grayColor() : UIBkImageView::getFontColor());
  counts->setFont(UIFont::systemFontOfSize(14));
  counts->setTextAlignment(UITextAlignmentRight);
  frame->addSubview(counts);
  // The count text is right-aligned in a label ending at 280, so the speaker goes just left of
  // where the text begins. For example, w = 120 puts the text at 160 and the speaker at 130 to
  // 154.
  CGFloat w = sizeWithFont(countText, counts->font(), CGSizeMake(270, 20)).width;
  auto speaker = std::make_shared<UIImageView>(CGRectMake(250 - w, y + 2, 24, 16));
  speaker->setImage(imageFileNamed("SpeakerS"));
  frame->addSubview(speaker);

  // The frame ends 10 points below the 20-point count row, and the cell is 20 points taller than
  // the frame.
  frame->setFrame(CGRectMake(0, 0, 290, y + 30));
  view->setFrame(CGRectMake(15, 10, 290, y + 50));
  return view;
}

// Predicts the topic row's height without building views. A is the name's height plus 15, and B is
// the note's height. For a null or non-topic item the name is empty, so both are 0 and the answer
// is 0 + 15 + 0 + 40 = 55.
CGFloat UIHomeViewCell::getTopicHeightForCellRow(const std::shared_ptr<NSObject>& item) {
  auto font15 = UIFont::systemFontOfSize(15);
  auto topic = std::dynamic_pointer_cast<NSTopic>(item);
  std::string name = topic ? topic->name : std::string();
  CGFloat nameHeight = name.empty() ? 0
                                    : sizeWithFont("      " + name, font15, CGSizeMake(270, 1000),
                                                   UILineBreakModeCharacterWrap)
                                          .height;
  CGFloat A = nameHeight + 15;
  CGFloat B =
      topic ? sizeWithFont(topic->query, font15, CGSizeMake(270, 1000), UILineBreakModeWordWrap)
                  .height
            : nameHeight;
  return A + B + 40;
}
