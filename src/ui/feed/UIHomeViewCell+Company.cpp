// The trade fair's rows (a company category, an exhibitor), the two shop rows and the feedback
// row.  Each builder tests its record's class: another record gives the bare view of its frame.
#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSString.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "model/NSCompanyDetailItem.h"
#include "model/NSCompanyItem.h"
#include "model/NSFanKuiItem.h"
#include "model/NSShopItem.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/feed/UIHomeViewCellShared.h"
#include "ui/feed/UIYMLabel.h"

namespace {

// Builds an opaque grey from one 0–255 level used for red, green and blue alike; 182 gives
// 182/255, about 0.71, in each channel.
std::shared_ptr<UIColor> borderColour(CGFloat grey) {
  return UIColor::colorWithRed(grey / 255, grey / 255, grey / 255, 1);
}

// The trade fair's rows at night read as the night lists do: their words in the night font
// colour, the lesser ones in a light grey, on the night row pattern.
std::shared_ptr<UIColor> nightInk(std::shared_ptr<UIColor> dayInk) {
  // In the day theme the caller's colour is kept; at night the argument is dropped for the night
  // font colour.
  return isDayTheme() ? std::move(dayInk) : UIBkImageView::getFontColor();
}

// Same choice for the lesser words: the given grey by day, light grey at night.
std::shared_ptr<UIColor> nightGrey(std::shared_ptr<UIColor> dayGrey) {
  return isDayTheme() ? std::move(dayGrey) : UIColor::lightGrayColor();
}

// A label on a clear background that takes touches.
std::shared_ptr<UILabel> tappableLabel(CGRect frame, std::string text) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setUserInteractionEnabled(true);
  label->setText(std::move(text));
  return label;
}

// Height the text takes wrapped to the width in the system font of that size; 10000 leaves the
// height open. Empty text returns 0 without measuring.
CGFloat heightWithin(std::string_view text, CGFloat fontSize, CGFloat width,
                     UILineBreakMode mode = UILineBreakModeWordWrap) {
  if (text.empty()) return 0;
  return sizeWithFont(text, UIFont::systemFontOfSize(fontSize), CGSizeMake(width, 10000), mode)
      .height;
}

// One string, "name: text (timestamp)", so the feedback builder and its height method measure the
// same text.
std::string fanKuiText(const NSFanKuiItem& item) {
  return item.itemName + ": " + item.text + " (" + item.timestamp() + ")";
}

}  // namespace

void UIHomeViewCell::showRowPicture(const std::string& address, std::string_view placeholder,
                                    bool shopRow, bool newShopRow) {
  // A cached picture is shown at once and no download starts; shop rows show it through
  // getHeadImage.
  if (auto cached = cachedImage(address)) {
    imgView_->setImage(shopRow ? getHeadImage(cached) : cached);
    return;
  }
  // Otherwise the placeholder stands in until a download finishes.
  imgView_->setImage(imageFileNamed(placeholder));
  // Only shop rows cancel and drop a request still held before the new one replaces it.
  if (shopRow && request_) {
    request_->clearDelegatesAndCancel();
    request_.reset();
  }
  // Only the new shop row goes to shopFinish; the others go to finish, told whether the row is a
  // shop row.
  request_ = newShopRow
                 ? startPictureDownload(address, &UIHomeViewCell::shopFinish, "shopFinish:", true)
                 : startPictureDownload(address, &UIHomeViewCell::finish, "finish:", shopRow);
}

// ---- the company category --------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithCompanyItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate>,
    NSIndexPath index) {
  // Fixed 320×70 row. A record of another class gets this bare view without index path, picture or
  // labels.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 70));
  auto category = std::dynamic_pointer_cast<NSCompanyItem>(item);
  if (!category) return view;
  view->setIndexPath(index);
  // The row pattern picture is picked by theme through home_cell::themed.
  view->setBackgroundColor(UIColor::colorWithPatternImage(
      imageFileNamed(home_cell::themed("mysubcribe", isDayTheme()))));

  view->imgView_ = std::make_shared<UIImageView>(CGRectMake(10, 10, 50, 50));
  view->showRowPicture(category->itemIcon, "loadingcbme.png", false, false);
  view->addSubview(view->imgView_);

  auto name = tappableLabel(CGRectMake(70, 10, 190, 50), category->itemName);
  name->setTextColor(nightInk(name->textColor()));
  view->addSubview(name);

  // The new mark shows only when the flag is set and the category has at least one company.
  if (category->isShowNew && category->numOfCompany != 0) {
    auto mark = std::make_shared<UIImageView>(CGRectMake(290, 10, 30, 18));
    mark->setImage(imageFileNamed("channelNew"));
    view->addSubview(mark);
  }

  // The count reads as the number plus "家", e.g. 12 gives "12家", in dark grey by day.
  auto count =
      tappableLabel(CGRectMake(260, 10, 40, 50), std::to_string(category->numOfCompany) + "家");
  count->setTextColor(nightGrey(UIColor::darkGrayColor()));
  count->setFont(UIFont::systemFontOfSize(13));
  view->addSubview(count);
  return view;
}

// ---- the exhibitor ---------------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithCompanyDetailItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate>,
    NSIndexPath index) {
  // Starts 0 high; the true height is set only at the end, from where the layout stops.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 0));
  auto company = std::dynamic_pointer_cast<NSCompanyDetailItem>(item);
  if (!company) return view;
  view->setIndexPath(index);

  view->imgView_ = std::make_shared<UIImageView>(CGRectMake(10, 10, 50, 50));
  view->imgView_->layer()->setBorderWidth(1);
  view->imgView_->layer()->setBorderColor(borderColour(182)->CGColor());
  view->showRowPicture(company->headUrl, "loadingcbme.png", false, false);
  view->addSubview(view->imgView_);

  auto font14 = UIFont::systemFontOfSize(14);
  auto name = tappableLabel(CGRectMake(70, 10, 240, 30), company->companyName);
  name->setFont(UIFont::systemFontOfSize(15));
  name->setNumberOfLines(0);
  name->setTextColor(nightInk(name->textColor()));
  // A name that wraps past the 30 points of its first frame grows the label, and the booth row
  // moves under it. A 54-point name gives a 54-high frame and Y = 64; a short one leaves Y at 40.
  CGFloat h = heightWithin(company->companyName, 15, 240, name->lineBreakMode());
  CGFloat Y = 40;
  if (h > 30) {
    name->setFrame(CGRectMake(70, 10, 240, h));
    Y = h + 10;
  }
  view->addSubview(name);

  auto booth = tappableLabel(CGRectMake(70, Y, 240, 20), "展位号：" + company->boothNum);
  booth->setTextColor(nightGrey(UIColor::grayColor()));
  booth->setFont(UIFont::systemFontOfSize(13));
  view->addSubview(booth);
  // Booth row: 20 high plus a 5-point gap.
  Y += 25;

  // Captions sit at the left edge, x = 1, with their values to the right at x = 70.
  auto brandCaption = tappableLabel(CGRectMake(1, Y, 70, 20), "【品牌】:");
  brandCaption->setFont(font14);
  brandCaption->setTextColor(nightInk(brandCaption->textColor()));
  view->addSubview(brandCaption);
  auto brand = tappableLabel(CGRectMake(70, Y, 240, 20), company->brandName);
  brand->setFont(font14);
  brand->setNumberOfLines(0);
  brand->setTextColor(nightGrey(UIColor::darkGrayColor()));
  // A brand taller than one 20-point line grows its label and advances Y by b + 5. Otherwise, an
  // empty brand included (height 0), Y advances by 25.
  CGFloat b = heightWithin(company->brandName, 14, 240);
  if (b > 20) {
    brand->setFrame(CGRectMake(70, Y, 240, b));
    Y += b + 5;
  } else {
    Y += 25;
  }
  view->addSubview(brand);

  auto sortCaption = tappableLabel(CGRectMake(1, Y, 100, 20), "【产品类别】:");
  sortCaption->setFont(font14);
  sortCaption->setTextColor(nightInk(sortCaption->textColor()));
  view->addSubview(sortCaption);
  auto sort = tappableLabel(CGRectMake(100, Y, 210, 20), company->productSort);
  sort->setFont(font14);
  sort->setNumberOfLines(0);
  sort->setTextColor(nightGrey(UIColor::darkGrayColor()));
  // The product sort closes the row: 30 points below Y when short, its height plus 10 when it
  // wraps.
  CGFloat c = heightWithin(company->productSort, 14, 210);
  CGFloat tail = 30;
  if (c > 20) {
    sort->setFrame(CGRectMake(100, Y, 210, c));
    tail = c + 10;
  }
  view->addSubview(sort);
  // With every text short, Y goes 40 → 65 → 90, and the frame is 90 + 30 = 120 high.
  view->setFrame(CGRectMake(0, 0, 320, Y + tail));
  return view;
}

// Gives the row height without building views. A record of another class is measured as an empty
// exhibitor record.
CGFloat UIHomeViewCell::getHeightWithCompanyDetailItem(const std::shared_ptr<NSObject>& item) {
  static const NSCompanyDetailItem kEmpty;
  auto company = std::dynamic_pointer_cast<NSCompanyDetailItem>(item);
  const NSCompanyDetailItem& c = company ? *company : kEmpty;
  CGFloat N = heightWithin(c.companyName, 15, 240);
  CGFloat first = N > 20 ? N + 40 : 60;
  CGFloat B = std::max<CGFloat>(heightWithin(c.brandName, 14, 240), 20);
  CGFloat C = heightWithin(c.productSort, 14, 210);
  CGFloat last = C > 20 ? C + 20 : 40;
  // Short texts give 60 + 20 + 40 = 120, the height the builder reaches for the same record.
  return first + B + last;
}

// ---- the shops -------------------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithNewShopItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    NSIndexPath index) {
  // The new shop row keeps the record, the delegate and the index path on the cell before laying
  // out.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 60));
  auto shop = std::dynamic_pointer_cast<NSShopItem>(item);
  if (!shop) return view;
  view->setWeiboitem(shop);
  view->setCellDelegate(std::move(delegate));
  view->setIndexPath(index);

  view->imgView_ = std::make_shared<UIImageView>(CGRectMake(20, 5, 100, 50));
  view->imgView_->layer()->setBorderWidth(1);
  view->imgView_->layer()->setBorderColor(borderColour(182)->CGColor());
  // Clipping keeps the picture inside its 100×50 bordered frame.
  view->imgView_->setClipsToBounds(true);
  view->showRowPicture(shop->imageUrl, "loadYingTonging.png", true, true);
  view->addSubview(view->imgView_);

  auto name = std::make_shared<UILabel>(CGRectMake(130, 0, 160, 60));
  name->setBackgroundColor(UIColor::clearColor());
  name->setText(shop->itemName);
  view->addSubview(name);
  return view;
}

// Shows the downloaded file as it is, without the getHeadImage treatment a cached shop picture
// gets. A null request, empty path or unreadable file leaves the placeholder, but request_ is
// released in every case.
void UIHomeViewCell::shopFinish(const std::shared_ptr<HXHTTPRequest>& request) {
  std::string path = request ? request->downloadDestinationPath() : std::string();
  if (auto image = path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path))
    if (imgView_) imgView_->setImage(image);
  request_.reset();
}

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithShopItem(
    const std::shared_ptr<NSObject>& item, std::weak_ptr<UIHomeViewCellDelegate> delegate,
    NSIndexPath index) {
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(0, 0, 320, 100));
  auto shop = std::dynamic_pointer_cast<NSShopItem>(item);
  if (!shop) return view;
  view->setWeiboitem(shop);
  view->setCellDelegate(std::move(delegate));
  view->setIndexPath(index);
  // Reads the engine's theme selection directly; selection 1 counts as day and picks the frame
  // picture.
  const bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;

  // The picture and labels below are added to this tagged frame, so their coordinates are relative
  // to it, not to the row.
  auto frame = std::make_shared<UIImageView>(CGRectMake(15, 10, 290, 90));
  frame->setTag(kItemFrameTag);
  frame->setImage(UIImage::imageNamed(day ? "topicFrame" : "topicFrame_theme1"));
  view->addSubview(frame);

  view->imgView_ = std::make_shared<UIImageView>(CGRectMake(10, 15, 55, 55));
  view->imgView_->layer()->setBorderWidth(1);
  view->imgView_->layer()->setBorderColor(
      UIColor::colorWithRed(243.0 / 255, 239.0 / 255, 240.0 / 255, 1)->CGColor());
  view->imgView_->setClipsToBounds(true);
  // A shop row that is not the new one: any held request is cancelled, and the picture goes
  // through finish.
  view->showRowPicture(shop->imageUrl, "loading.png", true, false);
  frame->addSubview(view->imgView_);

  auto name = std::make_shared<UILabel>(CGRectMake(70, 5, 220, 30));
  name->setBackgroundColor(UIColor::clearColor());
  name->setText(shop->itemName);
  frame->addSubview(name);

  auto font16 = UIFont::systemFontOfSize(16);
  // The address line appears only when showUrl is non-empty; the branch line keeps y = 55 either
  // way.
  if (!shop->showUrl.empty()) {
    auto address = std::make_shared<UILabel>(CGRectMake(70, 35, 220, 20));
    address->setBackgroundColor(UIColor::clearColor());
    address->setText(shop->showUrl);
    address->setTextColor(UIColor::darkGrayColor());
    address->setFont(font16);
    frame->addSubview(address);
  }
  auto branches = std::make_shared<UILabel>(CGRectMake(70, 55, 220, 20));
  branches->setBackgroundColor(UIColor::clearColor());
  // itemDetail is inserted as given between "共" and "家分店".
  branches->setText("共" + shop->itemDetail + "家分店");
  branches->setTextColor(UIColor::darkGrayColor());
  branches->setFont(font16);
  frame->addSubview(branches);
  return view;
}

// ---- the feedback entry ----------------------------------------------------------------------

std::shared_ptr<UIHomeViewCell> UIHomeViewCell::initWithFanKui(
    const std::shared_ptr<NSObject>& item, NSIndexPath index) {
  auto entry = std::dynamic_pointer_cast<NSFanKuiItem>(item);
  // Unlike the other rows, this one sits at (15, 10) inside a 290-wide frame; its height is reset
  // below.
  auto view = std::make_shared<UIHomeViewCell>(CGRectMake(15, 10, 290, 50));
  if (!entry) return view;
  view->setIndexPath(index);
  // create_at is narrowed to long for the cell's time.
  view->setTimeTampe(long(entry->create_at));
  auto font = NSGlobe::getEngine()->fromFont();
  std::string text = fanKuiText(*entry);

  auto label = std::make_shared<UIYMLabel>(CGRectMake(5, 0, 285, 50));
  label->setTextFont(font);
  label->setNumberOfLines(0);
  label->setTextColor(UIBkImageView::getFontColor());
  label->setBackgroundColor(UIColor::clearColor());
  label->setLineBreakMode(UILineBreakModeCharacterWrap);
  label->setText(text);
  // Measured with the same font, width and character wrap the label uses, so frame and drawn text
  // agree.
  CGSize size = sizeWithFont(text, font, CGSizeMake(285, 10000), UILineBreakModeCharacterWrap);
  // Text shorter than 36 points is centred in those 36: an 18-point text gets y = 9 and a view 9 +
  // 18 + 10 = 37 high. Taller text starts at 0.
  CGFloat y = size.height < 36 ? (36 - size.height) / 2 : 0;
  // The label is only as wide as its measured text, with 10 points of slack below.
  label->setFrame(CGRectMake(5, y, size.width, size.height + 10));
  view->addSubview(label);
  view->setFrame(CGRectMake(15, 10, 290, y + size.height + 10));
  return view;
}

// A record of another class is measured as an empty feedback record, which still yields the ": "
// and " (" text.
CGFloat UIHomeViewCell::getHeightWithFanKui(const std::shared_ptr<NSObject>& item) {
  static const NSFanKuiItem kEmpty;
  auto entry = std::dynamic_pointer_cast<NSFanKuiItem>(item);
  std::string text = fanKuiText(entry ? *entry : kEmpty);
  // Measured height plus a fixed 25, e.g. 18 + 25 = 43. The centring offset of the builder is not
  // added here.
  return sizeWithFont(text, NSGlobe::getEngine()->fromFont(), CGSizeMake(285, 10000),
                      UILineBreakModeCharacterWrap)
             .height +
         25;
}
