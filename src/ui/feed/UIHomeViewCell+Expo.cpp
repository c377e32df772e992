// The trade fair's entry row: the entry's logo and name on the subscription rows' pattern (its
// night form at night, with the name in the night font colour).
#include "Common/Additions/UIImage+Resize.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/DayTheme.h"
#include "core/UIBkImageView.h"
#include "model/NSVOVUrivItem.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"

// Builds a 320×70 row on the themed pattern; for an NSVOVUrivItem it adds a 50-point logo at
// (10,10) and the name in 20-point text beside it.
std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithVOVUrivItem(
    const std::shared_ptr<NSObject>& item) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 70));
  const bool day = isDayTheme();
  view->setBackgroundColor(
      UIColor::colorWithPatternImage(imageFileNamed(home_cell::themed("mysubcribe", day))));
  auto entry = std::dynamic_pointer_cast<NSVOVUrivItem>(item);
  // Any other item, null included, gets only the patterned background.
  if (!entry) return view;

  auto logo = std::make_shared<UIImageView>(CGRectMake(10, 10, 50, 50));
  // Set before the download starts, so finish can find the logo through imgView_ when the picture
  // arrives.
  view->setImgView(logo);
  if (auto cached = cachedImage(entry->itemIcon)) {
    logo->setImage(cached);
  } else {
    logo->setImage(imageFileNamed("loadingcbme.png"));
    // Kept in request_ so stopAllRequest can cancel it; finish puts the arriving picture on
    // imgView_ and clears request_. It is sent without the user agent.
    view->request_ =
        view->startPictureDownload(entry->itemIcon, &UIHomeViewCell::finish, "finish:", false);
  }
  view->addSubview(logo);

  auto name = std::make_shared<UILabel>(CGRectMake(70, 10, 240, 50));
  name->setFont(UIFont::systemFontOfSize(20));
  name->setBackgroundColor(UIColor::clearColor());
  name->setText(entry->itemName);
  if (!day) name->setTextColor(UIBkImageView::getFontColor());
  name->setUserInteractionEnabled(true);
  view->addSubview(name);
  return view;
}
