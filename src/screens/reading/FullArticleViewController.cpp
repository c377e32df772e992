#include "screens/reading/FullArticleViewController.h"

#include "Foundation/NSClass.h"
#include "model/OriginalArticle.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(FullArticleViewController) {}

FullArticleViewController::FullArticleViewController()
    : UILeastScreen(std::string(OpenArticleReader::kTitle), "") {}
