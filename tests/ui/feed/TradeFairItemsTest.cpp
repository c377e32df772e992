// The company, shop, feedback, product and activity rows of the feed item view, on fixed text
// metrics: frames read from the views, the height rules against the builders, records of
// another class, cached pictures and the two detail re-layouts.
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "model/NSCompanyDetailItem.h"
#include "model/NSCompanyItem.h"
#include "model/NSFanKuiItem.h"
#include "model/NSProduct.h"
#include "model/NSShopItem.h"
#include "model/NSVOVUrivItem.h"
#include "ui/feed/FeedTestSupport.h"
#include "ui/feed/UIDrawLabel.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/framework/UIButtonView.h"

namespace {

using feedtest::pngBytes;
using feedtest::putInCache;

// Builds a company detail record from the three given texts. The booth number is always the same,
// which is what the booth label check in the exhibitor test expects after its prefix.
std::shared_ptr<NSCompanyDetailItem> exhibitor(std::string name, std::string brand,
                                               std::string sort) {
  auto c = std::make_shared<NSCompanyDetailItem>();
  c->companyName = std::move(name);
  c->boothNum = "A1-006";
  c->brandName = std::move(brand);
  c->productSort = std::move(sort);
  return c;
}

// Searches depth first through the subviews of root, but not root itself. It returns the first
// label whose text equals the given one, or null when none does. When two labels share a text, the
// one reached first in subview order wins.
std::shared_ptr<UILabel> tradeFairLabel(const std::shared_ptr<UIView>& root,
                                        std::string_view text) {
  for (const auto& v : root->subviews()) {
    if (auto l = std::dynamic_pointer_cast<UILabel>(v); l && l->text() == text) return l;
    if (auto found = tradeFairLabel(v, text)) return found;
  }
  return nullptr;
}

CGRect frameOf(const std::shared_ptr<UIView>& v) {
  // A missing view yields the rectangle (-1, -1, -1, -1). A frame expectation on an absent view
  // then fails as a plain mismatch instead of dereferencing null.
  return v ? v->frame() : CGRectMake(-1, -1, -1, -1);
}

class TradeFairItemsTest : public feedtest::FeedTest {
 protected:
  void SetUp() override {
    // The fixed-metrics measurer is installed before the base fixture's setup runs. The four point
    // sizes set below are the ones the tests' height notes count with: 15 points give 18-point
    // lines, 14 points give 17, 13 points give 16.
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    FeedTest::SetUp();
    auto globe = NSGlobe::getEngine();
    globe->setTextFont(UIFont::systemFontOfSize(15));
    globe->setFromFont(UIFont::systemFontOfSize(13));
    globe->setNameFont(UIFont::systemFontOfSize(14));
    globe->setTimeFont(UIFont::systemFontOfSize(12));
  }
};

// ---- company rows

TEST_F(TradeFairItemsTest, ACategoryShowsLogoNameAndCountAndTheNewMarkOnlyWithCompanies) {
  auto category = std::make_shared<NSCompanyItem>();
  category->itemName = "喂养用品";
  category->numOfCompany = 25;
  category->isShowNew = true;
  auto view = UIHomeViewCell::initWithCompanyItem(category, {}, NSIndexPath{0, 2});
  // A category row is a fixed 320 by 70 band. The logo sits at x 10, the name label runs from 70
  // to 260 and the count label from 260 to 300, all of them 50 high.
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 70));
  EXPECT_EQ(view->indexPath(), (NSIndexPath{0, 2}));
  EXPECT_EQ(frameOf(view->imgView()), CGRectMake(10, 10, 50, 50));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "喂养用品")), CGRectMake(70, 10, 190, 50));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "25家")), CGRectMake(260, 10, 40, 50));
  // The new mark is found through the image name in the view dump. It appears here because
  // isShowNew is set and the company count is above zero.
  EXPECT_NE(view->dump().find("image=\"channelNew\""), std::string::npos);

  // With the count at zero the mark is gone although isShowNew is still true. The count label is
  // still built and reads the zero count.
  category->numOfCompany = 0;
  auto empty = UIHomeViewCell::initWithCompanyItem(category, {}, {});
  EXPECT_EQ(empty->dump().find("channelNew"), std::string::npos);
  EXPECT_TRUE(tradeFairLabel(empty, "0家"));
}

TEST_F(TradeFairItemsTest, AnExhibitorIsAsHighAsItsTextsByBuilderAndHeightRule) {
  // 15 points: lines of 18; 14 points: lines of 17, CJK 14 wide.
  auto oneLine = exhibitor("禾苗乳业股份有限公司", "禾苗", "婴幼儿配方奶粉");
  auto view = UIHomeViewCell::initWithCompanyDetailItem(oneLine, {}, NSIndexPath{0, 1});
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 120));
  EXPECT_EQ(UIHomeViewCell::getHeightWithCompanyDetailItem(oneLine), 120);
  EXPECT_EQ(frameOf(tradeFairLabel(view, "禾苗乳业股份有限公司")), CGRectMake(70, 10, 240, 30));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "展位号：A1-006")), CGRectMake(70, 40, 240, 20));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "【品牌】:")), CGRectMake(1, 65, 70, 20));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "禾苗")), CGRectMake(70, 65, 240, 20));
  // The category caption is 100 wide against the brand caption's 70. Its value therefore starts at
  // 100 and gets 210 points instead of 240.
  EXPECT_EQ(frameOf(tradeFairLabel(view, "【产品类别】:")), CGRectMake(1, 90, 100, 20));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "婴幼儿配方奶粉")), CGRectMake(100, 90, 210, 20));
  EXPECT_EQ(frameOf(view->imgView()), CGRectMake(10, 10, 50, 50));

  // A two-line name (17 characters of 15 points in 240): the view grows by 6, the rule by 16.
  auto longName = exhibitor(std::string("禾苗乳业股份有限公司禾苗乳业股份有限公"), "禾苗", "奶粉");
  EXPECT_EQ(UIHomeViewCell::initWithCompanyDetailItem(longName, {}, {})->frame().size.height, 126);
  EXPECT_EQ(UIHomeViewCell::getHeightWithCompanyDetailItem(longName), 136);

  // Two-line brand (20 of 14 points in 240) and categories (16 in 210): both builder and rule.
  auto tall = exhibitor("禾苗", "禾苗禾苗禾苗禾苗禾苗禾苗禾苗禾苗禾苗禾苗",
                        "婴幼儿配方奶粉婴幼儿配方奶粉婴幼");
  auto tallView = UIHomeViewCell::initWithCompanyDetailItem(tall, {}, {});
  // Two 17-point lines make the brand label 34 high. The category row then starts at 65 + 34 + 5 =
  // 104 and is also 34 high, so the view ends at 104 + 34 + 10 = 148. The rule's 60 + 34 + 54
  // gives the same total.
  EXPECT_EQ(frameOf(tradeFairLabel(tallView, tall->brandName)), CGRectMake(70, 65, 240, 34));
  EXPECT_EQ(frameOf(tradeFairLabel(tallView, tall->productSort)), CGRectMake(100, 104, 210, 34));
  EXPECT_EQ(tallView->frame().size.height, 148);
  EXPECT_EQ(UIHomeViewCell::getHeightWithCompanyDetailItem(tall), 60 + 34 + 54);
}

// Each builder is handed a status record instead of its own record type. Every one must return a
// view with no subviews while still setting the frame listed for it; for the exhibitor builder
// that frame is zero high.
TEST_F(TradeFairItemsTest, ARecordOfAnotherClassGivesTheBareViewOfEachBuilder) {
  auto other = feedtest::status("x");
  struct Case {
    const char* name;
    std::shared_ptr<UIHomeViewCell> view;
    CGRect frame;
  };
  for (const auto& c : {
           Case{"category", UIHomeViewCell::initWithCompanyItem(other, {}, {}),
                CGRectMake(0, 0, 320, 70)},
           Case{"exhibitor", UIHomeViewCell::initWithCompanyDetailItem(other, {}, {}),
                CGRectMake(0, 0, 320, 0)},
           Case{"new shop", UIHomeViewCell::initWithNewShopItem(other, {}, {}),
                CGRectMake(0, 0, 320, 60)},
           Case{"shop", UIHomeViewCell::initWithShopItem(other, {}, {}),
                CGRectMake(0, 0, 320, 100)},
           Case{"feedback", UIHomeViewCell::initWithFanKui(other, {}), CGRectMake(15, 10, 290, 50)},
           Case{
               "product",
               UIHomeViewCell::initWithProduct(other, {}, ListKind::EditorSuggestion, 0, {}, false),
               CGRectMake(0, 0, 320, 126)},
           Case{"recommendation",
                UIHomeViewCell::initWithTuiJianItem(other, {}, ListKind::Recommendation, 8, {}),
                CGRectMake(15, 10, 290, 160)},
       }) {
    // The case name streamed into each expectation tells which builder failed.
    EXPECT_TRUE(c.view->subviews().empty()) << c.name;
    EXPECT_EQ(c.view->frame(), c.frame) << c.name;
  }
  // The expo row keeps its background; the height rules take an empty record.
  auto expo = UIHomeViewCell::initWithVOVUrivItem(other);
  EXPECT_TRUE(expo->subviews().empty());
  // Unlike the builders in the table, the expo builder still gives its empty view a background
  // color.
  EXPECT_TRUE(expo->backgroundColor());
  // The exhibitor height rule treats a record of another class like a default-constructed record,
  // and the feedback rule treats null the same way.
  EXPECT_EQ(
      UIHomeViewCell::getHeightWithCompanyDetailItem(other),
      UIHomeViewCell::getHeightWithCompanyDetailItem(std::make_shared<NSCompanyDetailItem>()));
  EXPECT_EQ(UIHomeViewCell::getHeightWithFanKui(nullptr),
            UIHomeViewCell::getHeightWithFanKui(std::make_shared<NSFanKuiItem>()));
}

// ---- shop and feedback rows

TEST_F(TradeFairItemsTest, AShopWithoutAddressShowsNoAddressLineAndKeepsItsBranchLine) {
  auto shop = std::make_shared<NSShopItem>();
  shop->itemName = "暖阳母婴";
  shop->itemDetail = "12";
  auto view = UIHomeViewCell::initWithShopItem(shop, {}, NSIndexPath{0, 0});
  // weiboitem returns the very record passed in, compared by pointer.
  EXPECT_EQ(view->weiboitem(), shop);
  // Without showUrl the item frame holds three subviews, and the branch count line stays at y 55.
  EXPECT_EQ(frameOf(view->viewWithTag(UIHomeViewCell::kItemFrameTag)), CGRectMake(15, 10, 290, 90));
  EXPECT_EQ(frameOf(tradeFairLabel(view, "共12家分店")), CGRectMake(70, 55, 220, 20));
  EXPECT_EQ(view->viewWithTag(UIHomeViewCell::kItemFrameTag)->subviews().size(), 3u);
  // Setting an address adds its label at y 35, which is 20 above the branch line.
  shop->showUrl = "上海市长宁区";
  auto withAddress = UIHomeViewCell::initWithShopItem(shop, {}, {});
  EXPECT_EQ(frameOf(tradeFairLabel(withAddress, "上海市长宁区")), CGRectMake(70, 35, 220, 20));

  // The short new-shop form puts a 100 by 50 picture at x 20 and a 60-high name label from x 130
  // to 290, all in the same 60-point row.
  auto shortForm = UIHomeViewCell::initWithNewShopItem(shop, {}, {});
  EXPECT_EQ(frameOf(shortForm->imgView()), CGRectMake(20, 5, 100, 50));
  EXPECT_EQ(frameOf(tradeFairLabel(shortForm, "暖阳母婴")), CGRectMake(130, 0, 160, 60));
}

TEST_F(TradeFairItemsTest, AOneLineFeedbackIsCentredInItsBand) {
  auto entry = std::make_shared<NSFanKuiItem>();
  entry->itemName = "a";
  entry->text = "b";
  entry->create_at = 7;
  auto view = UIHomeViewCell::initWithFanKui(entry, {});
  // The record's create_at value is carried over unchanged to timeTampe.
  EXPECT_EQ(view->timeTampe(), 7);
  ASSERT_EQ(view->subviews().size(), 1u);
  // 13 points: lines of 16.
  EXPECT_EQ(view->subviews()[0]->frame().origin.y, 10);
  // One 16-point line from y 10 plus 10 below gives the 36-high view. The height rule returns 41
  // for the same record.
  EXPECT_EQ(view->frame().size.height, 36);
  EXPECT_EQ(UIHomeViewCell::getHeightWithFanKui(entry), 41);
}

// ---- product rows

TEST_F(TradeFairItemsTest, TheTrialBadgeSaysAppliedEndedOrFree) {
  auto product = std::make_shared<NSProduct>();
  product->productName = "奶瓶";
  struct Case {
    bool applied;
    int type;
    const char* text;
    CGFloat x;
    const char* picture;
  };
  for (const auto& c :
       {Case{true, 0, "已申请", 241, "alreadTrial"}, Case{false, 1, "已结束", 241, "alreadTrial"},
        Case{false, 0, "免费申请", 231, "freeTrial"}}) {
    // The same product record is changed and rebuilt for each case, so only isTrial and trialType
    // differ between cases.
    product->isTrial = c.applied;
    product->trialType = c.type;
    auto view =
        UIHomeViewCell::initWithProduct(product, {}, ListKind::EditorSuggestion, 0, {}, false);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 126));
    auto badge = tradeFairLabel(view, c.text);
    ASSERT_TRUE(badge) << c.text;
    EXPECT_EQ(badge->frame().origin.x, c.x) << c.text;
    EXPECT_NE(view->dump().find(std::string("image=\"") + c.picture + "\""), std::string::npos);
  }
}

TEST_F(TradeFairItemsTest, ACachedProductPictureIsCutToTheButtonsProportions) {
  // trialCropRect keeps the picture button's 120 : 94 proportions. A wide 300 by 200 picture keeps
  // its height and becomes 200 × 120 / 94 ≈ 255.3 wide. A tall 200 by 300 picture keeps its width
  // and becomes 200 × 94 / 120 ≈ 156.7 high.
  CGRect wide = UIHomeViewCell::trialCropRect(CGSizeMake(300, 200));
  EXPECT_NEAR(wide.size.width, 255.3, 0.05);
  EXPECT_EQ(wide.size.height, 200);
  CGRect high = UIHomeViewCell::trialCropRect(CGSizeMake(200, 300));
  EXPECT_EQ(high.size.width, 200);
  EXPECT_NEAR(high.size.height, 156.7, 0.05);

  auto product = std::make_shared<NSProduct>();
  product->imageSPath = "http://127.0.0.1:1/pic/thumbnail/bottle.jpg";
  // The PNG bytes are put in the cache under the picture's address, so the builder finds the
  // picture there when the row is built.
  putInCache(product->imageSPath, pngBytes(CGSizeMake(300, 200), UIColor::redColor()));
  auto view =
      UIHomeViewCell::initWithProduct(product, {}, ListKind::EditorSuggestion, 0, {}, false);
  ASSERT_TRUE(view->picBtn());
  // The button stays 120 by 94 whatever the picture is. Its image is the crop computed above,
  // 255.3 by 200, checked with a one-point tolerance on the width.
  EXPECT_EQ(view->picBtn()->frame(), CGRectMake(13, 13, 120, 94));
  ASSERT_TRUE(view->picBtn()->image());
  EXPECT_NEAR(view->picBtn()->image()->size().width, 255.3, 1);
  EXPECT_EQ(view->picBtn()->image()->size().height, 200);
}

TEST_F(TradeFairItemsTest, ARecommendationPictureIsShownAtMost270Wide) {
  auto product = std::make_shared<NSProduct>();
  product->info = "说明";
  product->imageSPath = "http://127.0.0.1:1/pic/thumbnail/wide.jpg";
  putInCache(product->imageSPath, pngBytes(CGSizeMake(540, 300), UIColor::blueColor()));
  // Scaled to 270 wide, shown at half that on this iPhone 4-class device.
  ASSERT_TRUE(NSGlobe::getEngine()->isIphone4());
  auto view = UIHomeViewCell::initWithTuiJianItem(product, {}, ListKind::Recommendation, 7, {});
  // A 540 by 300 picture scaled to 270 wide becomes 270 by 150. Half of that is 135 by 75, centred
  // in the 290-wide card at (290 − 135) / 2 = 77.5.
  EXPECT_EQ(frameOf(view->picBtn()), CGRectMake(77.5, 10, 135, 75));
  // 15 points: the description one line of 18 under the picture.
  EXPECT_EQ(frameOf(view->viewWithTag(UIHomeViewCell::kTextTag)), CGRectMake(10, 95, 270, 18));
  // The height adds up as: picture 75, gap 20, one text line of 18, then two further bands of 20.
  // The text itself starts at 10 + 75 + 10 = 95.
  EXPECT_EQ(view->frame().size.height, 75 + 20 + 18 + 20 + 20);

  auto narrow = std::make_shared<NSProduct>();
  narrow->imageSPath = "http://127.0.0.1:1/pic/thumbnail/narrow.jpg";
  putInCache(narrow->imageSPath, pngBytes(CGSizeMake(200, 100), UIColor::blueColor()));
  auto small = UIHomeViewCell::initWithTuiJianItem(narrow, {}, ListKind::Recommendation, 7, {});
  // A 200 by 100 picture is already under 270 wide. It is shown at 200 by 100, centred at (290 −
  // 200) / 2 = 45.
  EXPECT_EQ(frameOf(small->picBtn()), CGRectMake(45, 10, 200, 100));
}

TEST_F(TradeFairItemsTest, TheTrialLayoutListsNameDescriptionCountAndRequirement) {
  auto product = std::make_shared<NSProduct>();
  product->productName = "奶瓶";
  product->info = "说明";
  product->trialTotalNums = "5";
  product->trialQuestion = "要求";
  product->isInTuiJian = true;
  // Sub-type 9 always, 8 only for a product that is not recommended.
  auto trial = UIHomeViewCell::initWithTuiJianItem(product, {}, ListKind::Recommendation, 9, {});
  auto box = trial->viewWithTag(UIHomeViewCell::kTextTag);
  ASSERT_TRUE(box);
  // The trial box starts at y 20 and is four 18-point lines plus 130 fixed points high. The count
  // row sits after two lines and the requirement heading after three, each with its fixed offset
  // added.
  EXPECT_EQ(box->frame(), CGRectMake(10, 20, 270, 4 * 18 + 130));
  EXPECT_EQ(frameOf(tradeFairLabel(box, "【试用要求】")), CGRectMake(0, 3 * 18 + 105, 270, 20));
  EXPECT_EQ(frameOf(tradeFairLabel(box, "共5件")), CGRectMake(10, 2 * 18 + 95, 260, 18));
  auto plain = UIHomeViewCell::initWithTuiJianItem(product, {}, ListKind::Recommendation, 8, {});
  // Sub-type 8 gives a UIZMLabel as the text view only while isInTuiJian is set. After the flag is
  // cleared, the same sub-type builds some other view under that tag.
  EXPECT_TRUE(std::dynamic_pointer_cast<UIZMLabel>(plain->viewWithTag(UIHomeViewCell::kTextTag)));
  product->isInTuiJian = false;
  auto notRecommended =
      UIHomeViewCell::initWithTuiJianItem(product, {}, ListKind::Recommendation, 8, {});
  EXPECT_FALSE(
      std::dynamic_pointer_cast<UIZMLabel>(notRecommended->viewWithTag(UIHomeViewCell::kTextTag)));
}

// ---- activity rows

TEST_F(TradeFairItemsTest, AnActivityCardHoldsTheFixedTextsTheStatusAndTheSignUpLine) {
  auto s = feedtest::status("今天");
  auto view =
      UIHomeViewCell::initWithZiViItem(s, delegate, ListKind::ZiViAction, {}, false, true, false);
  auto card = view->viewWithTag(UIHomeViewCell::kActivityCardTag);
  ASSERT_TRUE(card);
  // The activity card sits at (25, 30). Its text starts at y 115 inside it, and the sign-up line
  // follows at 115 + 18 + 10 = 143. For the same one-line status the view is 188 high, while the
  // height rule reports 238.
  EXPECT_EQ(card->frame().origin, CGPointMake(25, 30));
  EXPECT_EQ(frameOf(card->viewWithTag(UIHomeViewCell::kTextTag)), CGRectMake(20, 115, 250, 18));
  EXPECT_TRUE(tradeFairLabel(card, "活动主题："));
  EXPECT_EQ(frameOf(card->viewWithTag(UIHomeViewCell::kSignUpTag)), CGRectMake(80, 143, 170, 30));
  EXPECT_EQ(view->frame().size.height, 115 + 18 + 55);
  EXPECT_EQ(UIHomeViewCell::getZiViActionHeightForCellRowAtIndexPath({}, s, 1, ListKind::ZiViAction,
                                                                     delegate, true, false),
            18 + 220);
  // A copy of the row is built the same way.
  auto copy = view->copyWithZone();
  EXPECT_TRUE(copy->viewWithTag(UIHomeViewCell::kActivityCardTag));
}

TEST_F(TradeFairItemsTest, TheActivityDetailAddsItsRuleAndAddressButtonOnce) {
  auto s = feedtest::status("今天");
  auto view =
      UIHomeViewCell::initWithZiViItem(s, delegate, ListKind::ZiViAction, {}, false, true, false);
  // Reloading twice checks that a second reload does not add a second rule view or a second
  // address button.
  view->reloadZiViActionCell();
  view->reloadZiViActionCell();
  auto card = view->viewWithTag(UIHomeViewCell::kActivityCardTag);
  ASSERT_TRUE(card);
  int rules = 0, pins = 0;
  // The walk starts at the row itself and visits every view below it, adding one for each view
  // that carries the rule tag or the address tag.
  std::function<void(const std::shared_ptr<UIView>&)> count =
      [&](const std::shared_ptr<UIView>& v) {
        rules += v->tag() == UIHomeViewCell::kActivityRuleTag;
        pins += v->tag() == UIHomeViewCell::kAddressButtonTag;
        for (const auto& sub : v->subviews()) count(sub);
      };
  count(view);
  EXPECT_EQ(rules, 1);
  EXPECT_EQ(pins, 1);
  // The address was signed once only; the text lies at 80 with its links.
  EXPECT_TRUE(tradeFairLabel(view, std::string("--") + "上海市浦东新区世纪大道100号"));
  EXPECT_TRUE(std::dynamic_pointer_cast<UIZMLabel>(card->viewWithTag(UIHomeViewCell::kTextTag)));
  EXPECT_EQ(card->viewWithTag(UIHomeViewCell::kTextTag)->frame().origin.y, 80);
  EXPECT_FALSE(view->viewWithTag(100));
  // Without a picture: the address row follows the text, the sign-up line 30 below.
  EXPECT_EQ(card->viewWithTag(104)->frame().origin.y, 80 + 18);
  EXPECT_EQ(card->viewWithTag(UIHomeViewCell::kSignUpTag)->frame().origin.y, 80 + 18 + 30);
  EXPECT_EQ(view->frame().size.height, 80 + 18 + 30 + 30 + 30 + 30);
}

TEST_F(TradeFairItemsTest, AnActivityCircleCardStandsWhereTheHeadLeavesRoom) {
  auto s = feedtest::status("今天");
  auto globe = NSGlobe::getEngine();
  // showUserHead is a global setting, so every later build reads whatever value it was last given.
  // The picture test below sets it itself for that reason.
  globe->setShowUserHead(false);
  auto bare =
      UIHomeViewCell::initWithZiViQuanItem(s, delegate, ListKind::ZiViQuan, {}, false, true, false);
  auto card = bare->viewWithTag(UIHomeViewCell::kItemFrameTag);
  ASSERT_TRUE(card);
  // Without a head the card starts at −10 and is 302 wide; with a head it starts at 15 and is 277
  // wide, so it moves and narrows by the same 25. In both cases the text column is the card width
  // less 27: 275 and 250.
  EXPECT_EQ(card->frame().origin, CGPointMake(-10, 30));
  EXPECT_EQ(card->frame().size.width, 302);
  EXPECT_EQ(frameOf(card->viewWithTag(UIHomeViewCell::kTextTag)), CGRectMake(20, 10, 275, 18));
  // A low card takes the low frame.
  EXPECT_NE(bare->dump().find("image=\"activityFrameLow\""), std::string::npos);
  // The same one-line status gives 18 + 70 = 88 from the height rule.
  EXPECT_EQ(UIHomeViewCell::getZiViQuanHeightForCellRowAtIndexPath({}, s, 1, ListKind::ZiViQuan,
                                                                   delegate, true, false),
            18 + 70);
  globe->setShowUserHead(true);
  auto headed =
      UIHomeViewCell::initWithZiViQuanItem(s, delegate, ListKind::ZiViQuan, {}, false, true, false);
  card = headed->viewWithTag(UIHomeViewCell::kItemFrameTag);
  EXPECT_EQ(card->frame().origin, CGPointMake(15, 30));
  EXPECT_EQ(card->frame().size.width, 277);
  EXPECT_EQ(frameOf(headed->imgView()), CGRectMake(-10, 0, 50, 50));
  EXPECT_EQ(card->viewWithTag(UIHomeViewCell::kTextTag)->frame().size.width, 250);
  // The like area in lists that have one; the time label ends at 238 then, else at 290.
  auto time = headed->viewWithTag(UIHomeViewCell::kTimeTag);
  // A ZiViQuan list has the like area, so the time label stops at 238. A RoDuda list builds no
  // like button, and its time label runs on to 290.
  EXPECT_EQ(CGRectGetMaxX(time->frame()), 238);
  auto timeline =
      UIHomeViewCell::initWithZiViQuanItem(s, delegate, ListKind::RoDuda, {}, false, true, false);
  EXPECT_FALSE(timeline->viewWithTag(UIHomeViewCell::kLikeButtonTag));
  EXPECT_EQ(CGRectGetMaxX(timeline->viewWithTag(UIHomeViewCell::kTimeTag)->frame()), 290);
}

TEST_F(TradeFairItemsTest, AnActivityCirclePictureNotOnTheLeftEndsWithTheTextColumn) {
  auto s = feedtest::status("今天");
  s->thumbnailPic = "http://127.0.0.1:1/pic/thumbnail/circle.jpg";
  putInCache(std::string(s->thumbnailPic), pngBytes(CGSizeMake(50, 50), UIColor::redColor()));
  for (bool heads : {true, false}) {
    NSGlobe::getEngine()->setShowUserHead(heads);
    // S is the text column width for the current head setting, taken from the card test above.
    const CGFloat S = heads ? 250 : 275;
    auto right = UIHomeViewCell::initWithZiViQuanItem(s, delegate, ListKind::ZiViQuan, {}, false,
                                                      true, false);
    ASSERT_TRUE(right->picBtn());
    // The 50-wide picture spans S − 30 to S + 20, which is where a text column starting at x 20
    // ends.
    EXPECT_EQ(right->picBtn()->frame().origin.x, S - 30) << heads;
    EXPECT_EQ(CGRectGetMaxX(right->picBtn()->frame()), 20 + S) << heads;
    EXPECT_GE(right->picBtn()->frame().origin.y, 10) << heads;
    auto left = UIHomeViewCell::initWithZiViQuanItem(s, delegate, ListKind::ZiViQuan, {}, true,
                                                     true, false);
    // With the left flag set, the picture is instead placed at (20, 10) whether or not heads are
    // shown.
    EXPECT_EQ(left->picBtn()->frame().origin, CGPointMake(20, 10)) << heads;
  }
}

// The price button goes into the list's content view, unless the product is shown for trial.
class ContentDelegate : public feedtest::RecordingDelegate {
 public:
  // The content view that getSuperContentView returns. The test replaces it before each sub-type
  // so that price buttons from earlier builds are not counted.
  std::shared_ptr<UIView> content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
  std::shared_ptr<UIView> getSuperContentView() override { return content; }
  // Answers yes for getSuperContentView on top of whatever the recording delegate already answers.
  bool respondsToSelector(std::string_view s) const override {
    return s == "getSuperContentView" || RecordingDelegate::respondsToSelector(s);
  }
};

TEST_F(TradeFairItemsTest, TheRecommendationDetailAddsThePriceButtonUnlessShownForTrial) {
  auto product = std::make_shared<NSProduct>();
  product->info = "说明";
  product->salePrice = "99";
  product->isInTuiJian = true;
  auto d = std::make_shared<ContentDelegate>();
  // Sub-type 9 is the trial layout and must leave the content view empty; sub-types 8 and 7 each
  // add the price button there.
  for (int subType : {9, 8, 7}) {
    d->content = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    auto view =
        UIHomeViewCell::initWithTuiJianItem(product, d, ListKind::Recommendation, subType, {});
    view->reloadTuiJianCell();
    view->reloadTuiJianCell();
    auto price = d->content->viewWithTag(UIHomeViewCell::kPriceButtonTag);
    EXPECT_EQ(bool(price), subType != 9) << subType;
    if (!price) continue;
    // A single subview after two reloads shows that the second reload does not add a second price
    // button.
    EXPECT_EQ(d->content->subviews().size(), 1u);
    // "   ¥99" at 11 points: 6 half-width characters of 5.5 and the sign.
    auto button = std::dynamic_pointer_cast<UIButton>(price);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "   ¥99");
    CGFloat R = price->frame().size.width;
    // The button's width comes from its title. Its right edge is held at 307, its top at 240 and
    // its height at 26.
    EXPECT_EQ(price->frame(), CGRectMake(307 - R, 240, R, 26));
  }
}

}  // namespace

#include "support/FuzzCorpus.h"
#include "tradefair/TradeFairItemsFuzzCheck.h"

namespace {

TEST(TradeFairItemsCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  MainLoop::install();
  // The main loop is installed first; then every saved input in the tradefair_items folder of the
  // fuzz corpus is replayed through tradeFairItemsFuzzCheck.
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/tradefair_items", tradeFairItemsFuzzCheck);
}

}  // namespace
