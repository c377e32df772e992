/*
 * Turns the input into a profile reply and gives it to a fresh questionnaire screen or a fresh
 * profile wizard. The reply is either the bytes as they are, or a JSON reply built from a title
 * count, a kind byte and title bytes. titles, madeStep and madeLists build the made reply through
 * the JSON serializer. checkQuestionnaire and checkWizard each set up their screen and give it the
 * reply. Each then compares what the screen shows with what the status parser reads from the same
 * reply, and goes on to drive taps and saves. Both checks serve the raw and the made modes, so
 * only the reply's source differs.
 */
#include "profile/ProfileRepliesFuzzCheck.h"

#include <string_view>
#include <vector>

#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Foundation/NSThread.h"
#include "FuzzHome.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UITableViewCell.h"
#include "model/ZizaJsonStatusParser.h"
#include "screens/account/UIChannelModifyView.h"
#include "screens/account/UIRegViewCtrl.h"
#include "ui/framework/UIYBButton.h"

namespace {

// Caps the title count. The count is the two bytes read big-endian, mod 10,001, so 0x30 0x39 gives
// 12345 % 10001 = 2344 titles.
constexpr size_t kMostTitles = 10000;

// Title i of a made reply: a few of the bytes, from a place that moves with i.
std::string titleOf(std::string_view bytes, size_t i) {
  // With no title bytes, each title is its index as decimal text.
  if (bytes.empty()) return std::to_string(i);
  // Start is i mod the byte count and length is 1 to 6, and substr clamps at the end. For bytes
  // "abcdef", i = 7 gives "bc" and i = 5 gives "f".
  return std::string(bytes.substr(i % bytes.size(), 1 + i % 6));
}

// Ids run from 0 to count-1. With selectSome, every third item (0, 3, 6 ...) is marked selected;
// otherwise none is.
Value titles(std::string_view bytes, size_t count, bool selectSome) {
  std::vector<Value> items;
  items.reserve(count);
  for (size_t i = 0; i < count; ++i)
    items.push_back(Value::dictionaryOf({{"id", Value(int64_t(i))},
                                         {"title", Value(titleOf(bytes, i))},
                                         {"isselected", Value(selectSome && i % 3 == 0)}}));
  return Value::arrayOf(std::move(items));
}

std::string write(const Value& reply) {
  Value text = JSONString(reply.dictionary());
  // A serializer result that is not a string becomes the empty reply, which is still handed to the
  // screen.
  return text.isString() ? std::string(text.string()) : std::string();
}

// A step: the kind byte picks the type, "hasnext" and "nexttype".
std::string madeStep(uint8_t kind, size_t count, std::string_view bytes) {
  // Bits 2 and up, mod 5, choose the next type: kind 0x0C picks the empty entry and 0x10 picks
  // "other".
  static const char* const kNext[] = {"job", "industry", "none", "", "other"};
  bool job = kind & 1;
  auto step = Value::dictionaryOf({{"type", Value(job ? "job" : "industry")},
                                   {"hasnext", Value(bool(kind & 2))},
                                   {"nexttype", Value(kNext[(kind >> 2) % 5])}});
  // Bit 5 marks every third title selected, and the list goes under the key that matches the type
  // bit.
  step.dictionary()->setObject(titles(bytes, count, kind & 0x20),
                               job ? "jobtitlelist" : "industrysectorlist");
  return write(step);
}

// The lists: the kind byte picks which are there and whether the wizard is enabled.
std::string madeLists(uint8_t kind, size_t count, std::string_view bytes) {
  // Bit 3 set disables the wizard, and bits 0-2 add the sector, business and job lists. The last
  // two get smaller counts: 2344 titles give 16 business types and 19 job titles.
  auto lists = Value::dictionaryOf({{"enable", Value(!(kind & 8))}});
  auto dict = lists.dictionary();
  if (kind & 1) dict->setObject(titles(bytes, count, false), "industrysectorlist");
  if (kind & 2) dict->setObject(titles(bytes, count % 97, false), "businesstypes");
  if (kind & 4) dict->setObject(titles(bytes, count % 31, false), "jobtitlelist");
  return write(lists);
}

Value sender(const std::shared_ptr<UIYBButton>& button) {
  return Value(std::static_pointer_cast<NSObject>(button));
}

// Only direct subviews that are UIYBButton count, in subview order; a null view gives none.
std::vector<std::shared_ptr<UIYBButton>> buttonsOf(const std::shared_ptr<UIView>& view) {
  std::vector<std::shared_ptr<UIYBButton>> out;
  if (view)
    for (const auto& sub : view->subviews())
      if (auto b = std::dynamic_pointer_cast<UIYBButton>(sub)) out.push_back(b);
  return out;
}

std::string checkQuestionnaire(const std::string& reply) {
  auto screen = UIRegViewCtrl::initWithNibName();
  // Loads the view first, so the table and button exist before the replies arrive.
  screen->view();
  screen->setupCallBack(Value(reply));
  screen->setupCallBack(Value(reply));
  // The parser's reading of the same reply is the reference the screen is compared with.
  auto expected = ZizaJsonStatusParser::parseToNormalUserSetup(reply);
  auto step = screen->userProfile();
  auto table = screen->regTableView();
  long rows = screen->tableViewNumberOfRowsInSection(table, 0);
  // With no list, the screen must hold no step, hide its button and show no rows. Saving is still
  // driven on that reply.
  if (!expected || expected->profilelist.empty()) {
    if (step) return "a step from a reply without a list";
    if (!screen->rightBtn()->isHidden()) return "the button shows without a step";
    if (rows != 0) return std::to_string(rows) + " rows without a step";
    screen->saveOtherProfileCallBack(Value(reply));
    return {};
  }
  if (!step) return "no step from a reply with a list";
  size_t n = expected->profilelist.size();
  if (step->profilelist.size() != n || size_t(rows) != n)
    return std::to_string(rows) + " rows for " + std::to_string(n) + " choices";
  if (step->type != 1 && step->type != 2) return "a step of type " + std::to_string(step->type);
  // A next step counts only when hasnext is set and nexttype is not 4. The button title must match
  // that choice.
  bool next = step->hasnext && step->nexttype != 4;
  if (screen->rightBtn()->isHidden() ||
      screen->rightBtn()->currentTitle() != (next ? "下一步" : "确定"))
    return "the button does not say what follows";
  // Checks the first and last rows; for a single choice both are row 0.
  for (long row : {0L, long(n) - 1}) {
    auto cell = screen->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, row});
    if (!cell || cell->textLabel()->text() != step->profilelist[size_t(row)]->title)
      return "row " + std::to_string(row) + " does not show its choice";
  }
  // Taps the first, last and middle rows, so n = 5 gives rows 0, 4 and 2.
  for (long row : {0L, long(n) - 1, long(n) / 2})
    screen->tableViewDidSelectRowAtIndexPath(table, NSIndexPath{0, row});
  // For a type-2 step, the taps must leave at most one job title ticked.
  if (step->type == 2) {
    int ticked = 0;
    for (const auto& item : step->profilelist) ticked += item->isSelect;
    if (ticked > 1) return std::to_string(ticked) + " job titles ticked";
  }
  screen->saveOtherProfileCallBack(Value(reply));
  return {};
}

std::string checkWizard(const std::string& reply) {
  // The wizard sits in a host view, so the removal of a disabled wizard shows as a null superview.
  auto host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 460));
  auto wizard = UIChannelModifyView::initWithFrame(CGRectMake(0, 44, 320, 416));
  host->addSubview(wizard);
  wizard->setupCallBack(Value(reply));
  wizard->setupCallBack(Value(reply));
  // The close after a second unreadable reply waits on a run loop that a fuzz run never turns.
  cancelPreviousPerformRequestsWithTarget(wizard);

  // The reference lists, parsed from the same reply; they are null when the reply cannot be read.
  ValueDictionary lists = ZizaJsonStatusParser::parseToUserSetup(reply);
  auto content = wizard->mainScrollView();
  // Among the content's direct subviews, image views count as sections and buttons count as start
  // buttons.
  int sections = 0, starts = 0;
  for (const auto& sub : content->subviews()) {
    sections += bool(std::dynamic_pointer_cast<UIImageView>(sub));
    starts += bool(std::dynamic_pointer_cast<UIButton>(sub));
  }
  if (!lists) {
    if (sections || starts) return "sections from an unreadable reply";
    // Each of the two unreadable replies must count as one load, so the count must be exactly 2.
    if (wizard->loadNum() != 2) return "asked " + std::to_string(wizard->loadNum()) + " times";
    return {};
  }
  if (!lists->objectForKey("enable").boolValue()) {
    if (wizard->superview()) return "a disabled wizard stays";
    if (sections || starts) return "sections of a disabled wizard";
    return {};
  }
  if (starts != 1) return std::to_string(starts) + " start buttons";
  struct Section {
    const char* key;
    std::shared_ptr<UIScrollView> view;
    CGFloat next;
  } all[] = {{"industrysectorlist", wizard->sectorsView(), 200},
             {"businesstypes", wizard->businessView(), 130},
             {"jobtitlelist", wizard->jobsView(), 167}};
  // The start button's expected y is 40 plus the step of each present section. Sectors and job
  // titles give 40 + 200 + 167 = 407, and a content height of 457.
  CGFloat y = 40;
  int expectedSections = 0;
  // A key whose value is not an array must have no section view. Each present list needs one
  // button per item plus one more.
  for (const auto& s : all) {
    Value list = lists->objectForKey(s.key);
    if (!list.isArray()) {
      if (s.view) return std::string("a section without its list: ") + s.key;
      continue;
    }
    ++expectedSections;
    y += s.next;
    if (!s.view) return std::string("no section for ") + s.key;
    auto buttons = buttonsOf(s.view);
    size_t count = list.count();
    if (buttons.size() != count + 1)
      return std::to_string(buttons.size()) + " buttons for " + std::to_string(count) + " " + s.key;
    // The extra button comes last, tagged with the list's count and titled 其它.
    if (buttons.back()->tag() != long(count) || buttons.back()->currentTitle() != "其它")
      return std::string("no 其它 last in ") + s.key;
  }
  if (sections != expectedSections)
    return std::to_string(sections) + " sections for " + std::to_string(expectedSections);
  if (wizard->startButton()->frame().origin.y != y || content->contentSize().height != y + 50)
    return "the start button is not under the sections";

  // Choosing: a sector twice comes back; at most one job title; select all takes every sector.
  if (auto sectors = buttonsOf(wizard->sectorsView()); !sectors.empty()) {
    // The tap must select the first sector unless it is the only button, which is the 其它 one of an
    // empty list.
    wizard->channelSelect(sender(sectors.front()));
    if (!sectors.front()->state() && sectors.size() > 1) return "a tap chose nothing";
    // Tapping again deselects the sector; select all must then leave every sector button selected,
    // 其它 included.
    wizard->channelSelect(sender(sectors.front()));
    wizard->selectAllAction(Value());
    for (const auto& b : sectors)
      if (!b->state()) return "select all left one out";
  }
  auto jobs = buttonsOf(wizard->jobsView());
  for (size_t i = 0; i < jobs.size() && i < 3; ++i) wizard->workSelect(sender(jobs[i]));
  int chosen = 0;
  for (const auto& b : jobs) chosen += b->state() != 0;
  if (chosen > 1) return std::to_string(chosen) + " job titles chosen";
  return {};
}

}  // namespace

std::string profileRepliesFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  ensureFuzzHome();
  // Modes 0 and 1 pass the rest on as the reply, while modes 2 and 3 build a reply from it.
  const int mode = data[0] % 4;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode < 2) {
    std::string reply(rest);
    return mode == 0 ? checkQuestionnaire(reply) : checkWizard(reply);
  }
  // A made reply needs the two count bytes and the kind byte, so shorter input passes.
  if (rest.size() < 3) return {};
  size_t count = (size_t(uint8_t(rest[0])) << 8 | uint8_t(rest[1])) % (kMostTitles + 1);
  uint8_t kind = uint8_t(rest[2]);
  std::string_view bytes = rest.substr(3);
  return mode == 2 ? checkQuestionnaire(madeStep(kind, count, bytes))
                   : checkWizard(madeLists(kind, count, bytes));
}
