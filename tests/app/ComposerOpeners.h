// The composers a reader opens from the home screen, bound (BoundReaderTest): the post composer,
// the feedback composer, the comment composer of a news post, and the live seminar's 向TA提问
// and 我要发言; each opener answers null when its composer does not open.
#pragma once

#include <memory>

#include "BoundReaderFixture.h"
#include "UIKit/UINavigationController.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/seminar/UISeminiarAskViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "ui/framework/ScreenOpeners.h"

namespace apptest {

class ComposerOpeners : public BoundReaderTest {
 public:
  std::shared_ptr<UIViewController> post() {
    return statusComposer(UITabWriteViewCtrl::kNewStatus);
  }
  std::shared_ptr<UIViewController> feedback() {
    return statusComposer(UITabWriteViewCtrl::kFeedbackWithContact);
  }
  std::shared_ptr<UIViewController> comment() {
    openScreen(app->navigationController()->topViewController(),
               OpenMessageComposer{.type = OpenMessageComposer::kComment, .weiboId = 10087});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    advance(1);  // (the post's draft comes back half a second after it opened)
    return composer;
  }
  // A host's 向TA提问 on the live seminar's page.
  std::shared_ptr<UIViewController> questionToAHost() {
    if (!seminarPage() || !ScreenDriver::tapText("向TA提问")) return nullptr;
    return frontWhenStill<UISeminiarWriteViewCtrl>();
  }
  // The live seminar page's 我要发言.
  std::shared_ptr<UIViewController> speak() {
    if (!seminarPage() || !ScreenDriver::tapText("我要发言")) return nullptr;
    return frontWhenStill<UISeminiarAskViewCtrl>();
  }

 private:
  // The live seminar's page, from the home screen's tile and the list's row.
  std::shared_ptr<UISeminarToolViewCtrl> seminarPage() {
    if (!tapTile("在线研讨会")) return nullptr;
    std::shared_ptr<UISeminarToolViewCtrl> page;
    advanceUntil([&] {
      page = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(front());
      // (tapped once the list shows it)
      if (!page && !app->navigationController()->isMovingScreens() &&
          ScreenDriver::findText("母婴门店会员运营实战"))
        ScreenDriver::tapText("母婴门店会员运营实战");
      return page && !app->navigationController()->isMovingScreens();
    });
    advance(1);
    app->window()->layoutIfNeeded();
    return page;
  }
  std::shared_ptr<UIViewController> statusComposer(int type) {
    openScreen(app->navigationController()->topViewController(), OpenStatusComposer{.type = type});
    return frontWhenStill<UITabWriteViewCtrl>();
  }
};

}  // namespace apptest
