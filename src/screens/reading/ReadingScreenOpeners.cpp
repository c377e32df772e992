/*
 * Installs the screen openers for the full-article reader and the channel screen. The reader
 * opener builds a FullArticleViewController, gives it the request's article and source flag, and
 * hands it to showScreen. The channel opener picks a constructor from the request and pushes the
 * screen on the opening screen's navigation controller. When the request asks, it then passes the
 * screen to the application delegate and adds the subscription button to the tab strip.
 */
#include "screens/reading/ReadingScreenOpeners.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UINavigationController.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UINaviTabView.h"

namespace {

// The application delegate keeps its channel screen; it is reached by name, being above us.
void tellApplicationItsChannelScreen(const std::shared_ptr<ChannelViewController>& screen) {
  auto app = UIApplication::sharedApplication();
  auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
  // A delegate that lacks the selector is left alone and nothing fails.
  if (delegate && delegate->respondsToSelector("setChannelViewController:"))
    delegate->performSelector("setChannelViewController:",
                              {Value(std::static_pointer_cast<NSObject>(screen))});
}

}  // namespace

void registerReadingScreenOpeners() {
  setScreenOpener<OpenArticleReader>(
      [](const std::shared_ptr<UIViewController>& from, const OpenArticleReader& request) {
        // Both values are set before showScreen, because the reader loads its page as its view is
        // built.
        auto reader = std::make_shared<FullArticleViewController>();
        reader->setReadFromChannel(request.readFromChannel);
        reader->setArticle(request.article);
        return showScreen(from, reader, OpenArticleReader::kPresentation);
      });
  setScreenOpener<OpenChannel>([](const std::shared_ptr<UIViewController>& from,
                                  const OpenChannel& request) {
    // Precedence is item, then a non-empty keyword, then the channel type. For example, no item
    // with keyWord "x" gives initWithKeyWord.
    auto screen =
        request.item ? ChannelViewController::initWithChannelItem(request.item)
        : !request.keyWord.empty()
            ? ChannelViewController::initWithKeyWord(request.keyWord, request.actionType)
            : ChannelViewController::initWithChannelType(request.channelType, request.actionType);
    auto navigation = navigationFor(from);
    // Without a navigation controller the new screen is dropped, an empty pointer is returned and
    // the application delegate is not told.
    if (!navigation) return std::shared_ptr<UIViewController>();
    navigation->pushViewController(screen, request.animated);
    if (request.becomesAppChannelScreen) tellApplicationItsChannelScreen(screen);
    // The strip is made with the view, which the push loaded.
    if (request.subscription)
      if (const auto& strip = screen->naviTapView()) strip->setSubscriptionButton("channelSetting");
    return std::shared_ptr<UIViewController>(screen);
  });
}
