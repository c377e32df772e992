/*
 * Builds a plain table section header: a transparent ULView drawn in the style sheet's
 * "tableHeader" style, with one title label. Its colours, shadow and font come from the sheet.
 * layoutSubviews sizes the label to its text and places it 12 points from the left, centred
 * vertically.
 */
#include "uilib/views/ULTableHeaderView.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIColor.h"
#include "uilib/style/ULStyleSheet.h"

namespace {
constexpr CGFloat kTitleInset = 12;
}

ULTableHeaderView::ULTableHeaderView(const std::string& title) : ULView(CGRectZero) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  setBackgroundColor(UIColor::clearColor());
  setStyle(sheet->styleWithSelector("tableHeader"));

  label_ = std::make_shared<UILabel>();
  label_->setText(title);
  label_->setBackgroundColor(UIColor::clearColor());
  auto textColor = sheet->performSelector("tableHeaderTextColor").object<UIColor>();
  // With no header text colour in the sheet, the label uses the sheet's link colour. A missing
  // shadow colour becomes clear.
  label_->setTextColor(textColor ? textColor
                                 : sheet->performSelector("linkTextColor").object<UIColor>());
  auto shadowColor = sheet->performSelector("tableHeaderShadowColor").object<UIColor>();
  label_->setShadowColor(shadowColor ? shadowColor : UIColor::clearColor());
  label_->setShadowOffset(CGSizeValue(sheet->performSelector("tableHeaderShadowOffset")));
  label_->setFont(sheet->performSelector("tableHeaderPlainFont").object<UIFont>());
  addSubview(label_);
}

void ULTableHeaderView::layoutSubviews() {
  ULView::layoutSubviews();
  CGSize bounds = this->bounds().size;
  // The label may use the width less the inset. Example: bounds 320×22 and a fitted size of 100×17
  // give the frame (12, floor(2.5)=2, 100, 17).
  CGSize size = label_->sizeThatFits(CGSizeMake(bounds.width - kTitleInset, bounds.height));
  label_->setFrame(CGRectMake(kTitleInset, std::floor((bounds.height - size.height) / 2),
                              size.width, size.height));
}

NS_CLASS_IMPLEMENTATION(ULTableHeaderView) {}
