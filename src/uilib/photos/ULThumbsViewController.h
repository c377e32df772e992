// The thumbnail grid of a photo source: its loaded photos as rows of square thumbnails under a
// translucent black navigation bar, titled with the source's title, with a row that loads more
// while the source has more.  A touched thumbnail goes to the delegate (normally the photo
// browser, which shows that photo and takes the grid away); unless the delegate refuses, the
// photo then opens in a photo browser of its own (its URL value "ULPhotoViewController"
// through the navigator, else a new ULPhotoViewController pushed).  With a delegate the grid
// has no back button but a "Done" button that closes it.
//
// What callers rely on:
// - The delegate is not kept alive; the navigator makes the grid from a query whose
//   "delegate" is the delegate (initWithQuery:).
// - Turning the screen re-reads the column count and reloads the rows.
// - Thumbnail pictures load only while the grid is on screen.
// Main thread only.
#pragma once

#include <memory>

#include "uilib/photos/ULThumbsDataSource.h"
#include "uilib/photos/ULThumbsTableViewCell.h"
#include "uilib/table/ULTableViewController.h"
#include "uilib/views/ULPhoto.h"

class ULPhotoViewController;
class ULThumbsViewController;

class ULThumbsViewControllerDelegate {
 public:
  virtual ~ULThumbsViewControllerDelegate() = default;
  virtual void thumbsViewControllerDidSelectPhoto(ULThumbsViewController& controller,
                                                  const std::shared_ptr<ULPhoto>& photo) = 0;
  // Whether the grid goes on to open the photo itself.
  virtual bool thumbsViewControllerShouldNavigateToPhoto(
      ULThumbsViewController& /*controller*/, const std::shared_ptr<ULPhoto>& /*photo*/) {
    return true;
  }
};

class ULThumbsViewController : public ULTableViewController, public ULThumbsTableViewCellDelegate {
  NS_CLASS(ULThumbsViewController, ULTableViewController)

 public:
  ULThumbsViewController();
  ~ULThumbsViewController() override;
  // initWithQuery: the delegate from the query's "delegate", when it has one.
  static std::shared_ptr<ULThumbsViewController> initWithQuery(const ValueDictionary& query);
  // The query's "delegate" when it is one; nullptr otherwise.
  static std::shared_ptr<ULThumbsViewControllerDelegate> delegateInQuery(
      const ValueDictionary& query);

  const std::shared_ptr<ULPhotoSource>& photoSource() const { return photoSource_; }
  // A new source also gives the title and the rows' data source.
  void setPhotoSource(const std::shared_ptr<ULPhotoSource>& photoSource);
  std::shared_ptr<ULThumbsViewControllerDelegate> delegate() const { return delegate_.lock(); }
  // A delegate takes the back button away and puts "Done" on the right.
  void setDelegate(const std::weak_ptr<ULThumbsViewControllerDelegate>& delegate);

  // Insets the rows by as much of the table as the navigation bar (with the status bar) covers
  // on screen, and the first row by 4 points more.
  void updateTableLayout();
  // Each visible row's thumbnails stop (YES) or resume (NO) loading, once a photo has loaded.
  void suspendLoadingThumbnails(bool suspended);
  void removeFromSupercontroller();

  // ---- what subclasses choose
  virtual std::shared_ptr<ULThumbsDataSource> createDataSource();
  virtual std::shared_ptr<ULPhotoViewController> createPhotoViewController();
  virtual std::string URLForPhoto(const std::shared_ptr<ULPhoto>& photo);

  // ---- overrides
  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
  void didRefreshModel() override;
  CGRect rectForOverlayView() override;
  bool persistView(const ValueDictionary& state) override;
  void restoreView(const ValueDictionary& state) override;
  void thumbsTableViewCellDidSelectPhoto(ULThumbsTableViewCell& cell,
                                         const std::shared_ptr<ULPhoto>& photo) override;

 private:
  // How much of the table's top the bars cover: all of their height for a table at the
  // screen's top, nothing for one that starts below them.
  CGFloat barOverlap();

  std::shared_ptr<ULPhotoSource> photoSource_;
  std::weak_ptr<ULThumbsViewControllerDelegate> delegate_;
};
