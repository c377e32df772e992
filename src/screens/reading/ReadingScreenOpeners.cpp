#include "screens/reading/ReadingScreenOpeners.h"

#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UINaviTabView.h"

void registerReadingScreenOpeners() {
  setScreenOpener<OpenArticleReader>(
      [](const std::shared_ptr<UIViewController>& from, const OpenArticleReader& request) {
        auto reader = std::make_shared<FullArticleViewController>();
        reader->setReadFromChannel(request.readFromChannel);
        reader->setArticle(request.article);
        return showScreen(from, reader, OpenArticleReader::kPresentation);
      });
  setScreenOpener<OpenChannel>(
      [](const std::shared_ptr<UIViewController>& from, const OpenChannel& request) {
        auto screen = request.item ? ChannelViewController::initWithChannelItem(request.item)
                                   : ChannelViewController::initWithChannelType(request.channelType,
                                                                                request.actionType);
        if (!showScreen(from, screen, OpenChannel::kPresentation))
          return std::shared_ptr<UIViewController>();
        // The strip is made with the view, which the push loaded.
        if (request.subscription)
          if (const auto& strip = screen->naviTapView())
            strip->setSubscriptionButton("channelSetting");
        return std::shared_ptr<UIViewController>(screen);
      });
}
