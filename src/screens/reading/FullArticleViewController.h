// The full-article reader: an article's page full screen, from the read-later copy or the page
// cache.  Until it is built: a titled least screen that keeps the article it shows and whether
// it is the read-later copy.
// Main thread only.
#pragma once

#include <memory>

#include "ui/framework/UILeastScreen.h"

struct OriginalArticle;

class FullArticleViewController : public UILeastScreen {
  NS_CLASS(FullArticleViewController, UILeastScreen)
 public:
  FullArticleViewController();

  // YES: the page is the read-later copy; NO: the page cache's.
  void setReadFromChannel(bool b) { readFromChannel_ = b; }
  bool readFromChannel() const { return readFromChannel_; }
  void setArticle(std::shared_ptr<OriginalArticle> article) { article_ = std::move(article); }
  const std::shared_ptr<OriginalArticle>& article() const { return article_; }

 private:
  bool readFromChannel_ = false;
  std::shared_ptr<OriginalArticle> article_;
};
