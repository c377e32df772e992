#include "screens/social/UIMsgViewCtrl.h"

#include "Foundation/NSClass.h"
#include "model/Comment.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(UIMsgViewCtrl) {}

UIMsgViewCtrl::UIMsgViewCtrl()
    : UILeastScreen(std::string(OpenMessageComposer::kTitle), ""),
      title_(OpenMessageComposer::kTitle) {}

std::shared_ptr<UIMsgViewCtrl> UIMsgViewCtrl::initWithType(int type) {
  auto composer = std::make_shared<UIMsgViewCtrl>();
  composer->type_ = type;
  return composer;
}

void UIMsgViewCtrl::reSetTitle(std::string title) {
  title_ = std::move(title);
  setTitle(title_);
}

const std::shared_ptr<UITextView>& UIMsgViewCtrl::textV() {
  if (!textV_) textV_ = std::make_shared<UITextView>(CGRectMake(0, 44, 320, 150));
  return textV_;
}
