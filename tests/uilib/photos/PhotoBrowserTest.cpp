// The photo browser over an album whose pictures come from the local content server: the title
// and toolbar, the large picture asked at once on the first photo and only after a pause when
// the reader drags to another, the slideshow, deleted photos, failures and empty albums.
#include "PhotoTestSupport.h"

using phototest::Album;
using phototest::AlbumPhoto;

namespace {

// Adds nothing to PhotoTest; its album has 20 photos of which 9 are loaded at first, which is
// where the "1 of 20" titles come from.
class PhotoBrowserTest : public phototest::PhotoTest {};

}  // namespace

TEST_F(PhotoBrowserTest, OpensOnTheFirstPhotoAndTurnsWithADragLoadingTheLargePictureAfterAPause) {
  auto a = album();
  auto browser = open(a);
  EXPECT_EQ(browser->title(), counted(1, 20));
  auto seeAll = browser->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(seeAll);
  EXPECT_EQ(seeAll->title(), ULLibraryLocalizedString("See All"));
  EXPECT_FALSE(browser->previousButton()->isEnabled());
  EXPECT_TRUE(browser->nextButton()->isEnabled());
  // The first photo's large picture is asked as soon as the browser shows, with no pause; the wait
  // ends once the centre view has it.
  MainLoop::runUntil([&] { return browser->centerPhotoView()->isLoaded(); });
  EXPECT_EQ(asked("/pic/large/p0.jpg"), 1u) << "asked at once";
  EXPECT_TRUE(browser->centerPhotoView()->isLoaded());
  // The 880×660 natural size scaled to the 320-point width is 240 high, placed at y 120.
  EXPECT_EQ(browser->centerPhotoView()->frame(), (CGRect{{0, 120}, {320, 240}}));

  // A 100-point drag from right to left turns towards the next photo.
  ASSERT_TRUE(ScreenDriver::drag(CGPoint{200, 240}, CGPoint{100, 240}));
  // The turn ends between 0.375 and 0.425 s after the drag: at 0.375 s the centre is still photo
  // 0, at 0.425 s it is photo 1.
  MainLoop::advance(0.375);
  EXPECT_EQ(browser->centerPhotoIndex(), 0) << "still turning";
  MainLoop::advance(0.05);
  window->layoutIfNeeded();
  EXPECT_EQ(browser->centerPhotoIndex(), 1);
  EXPECT_EQ(browser->title(), counted(2, 20));
  // Right after the turn the browser has not yet asked photo 1's large picture; it waits for the
  // reader to rest on it.
  EXPECT_EQ(asked("/pic/large/p1.jpg"), 0u) << "not while passing through";
  MainLoop::advance(0.6);
  // The wait is capped at 5, so a browser that never asks fails the count below instead of
  // hanging.
  MainLoop::runUntil([&] { return asked("/pic/large/p1.jpg") > 0; }, 5);
  EXPECT_EQ(asked("/pic/large/p1.jpg"), 1u);
  EXPECT_TRUE(browser->previousButton()->isEnabled());
}

TEST_F(PhotoBrowserTest, OnePhotoShowsTheAlbumTitleWithoutSeeAllOrArrows) {
  auto a = album();
  // With a single photo the title falls back to the album's name instead of "1 of 1".
  a->total = a->loaded = 1;
  auto browser = open(a);
  EXPECT_EQ(browser->title(), "Trip");
  EXPECT_FALSE(browser->navigationItem()->rightBarButtonItem());
  EXPECT_FALSE(browser->previousButton()->isEnabled());
  EXPECT_FALSE(browser->nextButton()->isEnabled());
}

TEST_F(PhotoBrowserTest, TheSlideshowGoesFromTheLastPhotoBackToTheFirst) {
  auto a = album();
  // Every photo loaded, so photo 19 is reachable at once and is the last.
  a->loaded = a->total;
  auto browser = open(a);
  browser->setCenterPhoto(a->photoAtIndex(19));
  MainLoop::advance(0.1);
  EXPECT_EQ(browser->centerPhotoIndex(), 19);
  EXPECT_FALSE(browser->nextButton()->isEnabled());
  browser->playAction();
  // Two seconds hold exactly one slideshow step, which wraps from the last photo to photo 0.
  MainLoop::advance(2.0);
  window->layoutIfNeeded();
  EXPECT_EQ(browser->centerPhotoIndex(), 0);
  EXPECT_EQ(browser->title(), counted(1, 20));
  browser->nextAction();  // pauses it
  EXPECT_FALSE(browser->isPlaying());
}

TEST_F(PhotoBrowserTest, DeletingTheCentrePhotoMovesToTheNextValidOne) {
  auto a = album();
  // remove renumbers the photos, lowers total and loaded to 2 and tells the delegates, leaving
  // photos 0 and 1.
  a->loaded = a->total = 3;
  auto browser = open(a);
  browser->setCenterPhoto(a->photoAtIndex(2));
  MainLoop::advance(0.1);
  a->remove(2);
  MainLoop::advance(0.1);
  window->layoutIfNeeded();
  EXPECT_EQ(browser->centerPhotoIndex(), 1) << "the last one, the deleted one having been last";
  EXPECT_EQ(browser->title(), counted(2, 2));
}

TEST_F(PhotoBrowserTest, ALargePictureThatFailsShowsTheErrorAndHidesTheCaption) {
  auto a = album();
  auto broken = std::make_shared<Album>(*a);
  auto browser = std::make_shared<ULPhotoViewController>();
  // The first photoAtIndex call fills the photos vector up to total; without it photos[0] would
  // not exist.
  a->photoAtIndex(0);
  auto photo = std::static_pointer_cast<AlbumPhoto>(a->photos[0]);
  // The large URL becomes base + "/pic/large/../nothing.jpg", whose load ends in the error checked
  // below.
  photo->name = "../nothing";
  photo->text = "By the sea";
  // Unlike open(), the photo is changed before the source is set and the browser shown.
  browser->setPhotoSource(a);
  show(browser);
  auto page = browser->centerPhotoView();
  // Waits until a status label exists and is visible.
  MainLoop::runUntil([&] { return page->statusLabel() && !page->statusLabel()->isHidden(); });
  ASSERT_TRUE(page->statusLabel());
  EXPECT_EQ(page->statusLabel()->text(), ULLibraryLocalizedString("Connection Error"));
  ASSERT_TRUE(page->captionLabel());
  EXPECT_TRUE(page->captionLabel()->isHidden());
}

TEST_F(PhotoBrowserTest, AnEmptyAlbumSaysSo) {
  auto a = album();
  a->total = a->loaded = 0;
  auto browser = open(a);
  ASSERT_TRUE(browser->photoStatusView());
  EXPECT_FALSE(browser->photoStatusView()->isHidden());
  ASSERT_TRUE(browser->photoStatusView()->statusLabel());
  EXPECT_EQ(browser->photoStatusView()->statusLabel()->text(),
            ULLibraryLocalizedString("This photo set contains no photos."));
}

TEST_F(PhotoBrowserTest, AnAlbumWithoutATotalPagesThroughWhatItHasLoaded) {
  auto a = album();
  a->totalKnown = false;
  auto browser = open(a);
  // With no known total numOfPhotos returns -1, so the pages and the title's count come from
  // maxPhotoIndex + 1 = 9.
  EXPECT_EQ(browser->scrollView()->numberOfPages(), 9);
  EXPECT_EQ(browser->title(), counted(1, 9));
}

TEST_F(PhotoBrowserTest, ACaptionArrivingWhileCaptionsAreHiddenIsTransparent) {
  // The view is never shown; its labels are checked directly.
  auto view = std::make_shared<ULPhotoView>(CGRect{{0, 0}, {320, 480}});
  view->setHidesCaption(true);
  auto a = album();
  auto photo = std::static_pointer_cast<AlbumPhoto>(a->photoAtIndex(0));
  EXPECT_FALSE(view->captionLabel());
  view->setPhoto(photo);
  // Photo 0's text is empty, so no caption label is made.
  EXPECT_FALSE(view->captionLabel()) << "no caption, no label";
  auto second = std::static_pointer_cast<AlbumPhoto>(a->photoAtIndex(1));
  second->text = "Sunset";
  view->setPhoto(second);
  ASSERT_TRUE(view->captionLabel());
  // The label made for "Sunset" exists but, with captions hidden, stays at alpha 0.
  EXPECT_EQ(view->captionLabel()->alpha(), 0);
}
