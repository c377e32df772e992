/*
 * Swaps a page for a centred failure label laid over its frame in the container, and back again;
 * the tag finds the label later, so showing twice adds only one label.
 */
#include "core/LoadFailedMessage.h"

#include <string>

#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"

void showLoadFailedMessage(const std::shared_ptr<UIView>& container,
                           const std::shared_ptr<UIView>& page, long tag, std::string_view text) {
  page->endEditing(true);
  page->setHidden(true);
  // The page is hidden even when the label is already there.
  if (container->viewWithTag(tag)) return;
  auto message = std::make_shared<UILabel>(page->frame());
  message->setTag(tag);
  message->setText(std::string(text));
  message->setNumberOfLines(0);
  message->setTextAlignment(UITextAlignmentCenter);
  message->setTextColor(UIColor::colorWithWhite(0.3, 1));
  message->setFont(UIFont::systemFontOfSize(15));
  message->setBackgroundColor(UIColor::whiteColor());
  container->insertSubviewAboveSubview(message, page);
}

void hideLoadFailedMessage(UIView& container, UIView& page, long tag) {
  if (auto message = container.viewWithTag(tag)) message->removeFromSuperview();
  // The page shows again even when no label with the tag is found.
  page.setHidden(false);
}
