/*
 * Fills a media message's thumbnail from a picture; a failed encoding keeps the earlier one.
 */
#include "screens/social/lumi/LMMessageRecords.h"

#include "UIKit/UIImage.h"

void LMMediaMessage::setThumbImage(const std::shared_ptr<UIImage>& image) {
  if (!image) return;
  if (auto jpeg = UIImageJPEGRepresentation(image, 0.6)) thumbData = std::move(*jpeg);
}
