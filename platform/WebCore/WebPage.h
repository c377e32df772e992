// One web page, parsed, styled, laid out and drawn: the engine under the platform's web view.
// litehtml does the parsing (gumbo), styling and layout; the page draws its boxes, text, list
// markers and pictures through CoreGraphics (Cairo) and CoreText (Pango with the bundled CJK
// face, CSS pixels as points), with the user-agent style sheet of WebMasterStyleSheet.h.
//
// What callers rely on:
// - A page is made from its HTML and its address.  Style sheets it links come from the
//   environment's `styleSheet` answer while the page is made; those it could not have are
//   listed by missingStyleSheets(), so that the caller fetches them and makes the page again.
//   Pictures are asked for through `wantsPicture` (once an address) and handed in with
//   setPicture; a picture takes no room until it came.
// - Elements are numbered in document order (WebPage::Element); the numbers stay the same when
//   the page is restyled: setAttribute keeps the new value over the page's own, and a page made
//   again with the same HTML and attributes numbers its elements the same way.
// - Form controls (text, password, e-mail and hidden inputs, text areas, submit buttons and
//   <button>s) take room in the layout but draw nothing: the web view puts platform controls
//   over their boxes (controls()).  A form's submission (URL-encoded, GET or POST) is built by
//   submission() from the values the caller's controls hold.
// - Bounds: a page larger than kMaxBytes, whose elements (those the parser implies included)
//   nest deeper than kMaxDepth or number more than kMaxElements, or whose tables nest deeper
//   than kMaxTableDepth or would hold a grid of more than kMaxTableCells, is refused before the
//   engine builds it.  A cell spans at most 1,000 columns and 65,534 rows, as in browsers.  Style
//   sheets import one another at most kMaxImportDepth deep and kMaxImports in all; a sheet
//   already on the chain of imports is not imported again.  Making the page and each layout
//   spend from the environment's budget (elements and words kept, steps of work and time, and a
//   flag another thread may set to stop it); a page that outgrows it is dropped at once.  A refused
//   page (isTooLarge()) lays out and draws nothing; the web view shows an error page in its place.
//
// Not thread-safe: one page belongs to one thread at a time (it may be made on one thread and
// used on another afterwards).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry.h"
#include "CoreGraphics/CGImage.h"

class WebPage {
 public:
  // An element of the page: its number in document order.
  using Element = size_t;
  static constexpr Element kNoElement = static_cast<Element>(-1);

  // The largest page laid out, in bytes of HTML, and the deepest nesting of elements.
  static constexpr size_t kMaxBytes = 2 * 1024 * 1024;
  static constexpr size_t kMaxDepth = 1000;
  static constexpr size_t kMaxElements = 100'000;
  // Elements and the words of their text: what the engine keeps of a page.
  static constexpr size_t kMaxNodes = 400'000;
  // Table layout measures every cell of a table several times over for each table around it.
  static constexpr size_t kMaxTableDepth = 10;
  static constexpr size_t kMaxTableCells = 200'000;
  static constexpr size_t kMaxImportDepth = 4;
  static constexpr size_t kMaxImports = 64;

  // What making the page, and each layout of it, may spend.
  struct Budget {
    // Elements and the words of their text together (kMaxNodes at most).
    size_t nodes = kMaxNodes;
    // Steps of work: an element or a word made and a selector tried on an element are a step, a
    // box laid out is four.
    size_t steps = kMaxSteps;
    std::chrono::milliseconds time = kMaxTime;
    // Set from any thread to stop the work at once.
    std::shared_ptr<const std::atomic<bool>> stop;
  };
  // Many times what real pages take (the largest documentation pages with their style sheets
  // take about twenty million steps, two seconds).
  static constexpr size_t kMaxSteps = 200'000'000;
  static constexpr std::chrono::milliseconds kMaxTime{5000};

  struct Environment {
    // The page's address: links, pictures and style sheets resolve against it ("" for none).
    std::string baseURL;
    // The text of the style sheet at the absolute address, when it can be had now.
    std::function<std::optional<std::string>(const std::string& url)> styleSheet;
    // A picture the page shows, by absolute address: asked once an address.
    std::function<void(const std::string& url)> wantsPicture;
    // The viewport, in points (CSS pixels): what media queries and percentages of the
    // viewport see.
    CGSize viewport = {320, 480};
    // The size of the page's default font (CSS "medium"), in points.
    int defaultFontSize = 16;
    Budget budget;
  };

  // Attributes set by scripts, by element: they win over the page's own.
  using Overrides = std::map<Element, std::map<std::string, std::string>>;

  WebPage(std::string_view html, Environment environment, Overrides overrides = {});
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // The page was refused (too large, too deep, or beyond its budget): nothing is laid out or
  // drawn.
  bool isTooLarge() const { return tooLarge_; }
  // The page was refused for outgrowing its budget (or being stopped): with a larger one it may
  // yet be made.
  bool outgrewBudget() const { return outgrewBudget_; }
  // The budget of the layouts to come.
  void setBudget(Budget budget);
  // The steps the last layout took.
  size_t layoutSteps() const { return layoutSteps_; }
  // Linked style sheets that the environment could not give, by absolute address.
  const std::vector<std::string>& missingStyleSheets() const;

  // ---- layout and drawing
  // Lays the page out at the width (points); returns the height it needs.
  int layout(int width);
  int width() const;
  int height() const;
  // Draws what lies in the clip (page coordinates) into the context, whose user space is the
  // page's (points, y down).  Backgrounds of the page's root cover the whole clip.
  void draw(CGContext& context, CGRect clip);
  // The page's background colour (its root's or body's), white when it sets none.
  CGColorRef backgroundColor() const;

  // ---- pictures
  // Hands in the picture of an address; true when the page shows it (it then needs a layout).
  bool setPicture(const std::string& url, CGImageRef image);
  // The addresses of the pictures the page shows, in the order they were asked for.
  const std::vector<std::string>& pictureURLs() const;
  // Whether the picture of the address was handed in.
  bool hasPicture(const std::string& url) const;

  // ---- what the page holds
  const std::string& title() const;
  // The text a reader sees: blocks on lines of their own, blanks collapsed.
  std::string text() const;
  struct Link {
    Element element = kNoElement;
    std::string text;
    std::string href;  // as the page writes it
    CGRect frame;      // border box, page coordinates (zero before a layout)
  };
  std::vector<Link> links() const;
  // The link under the point (page coordinates), if any.
  std::optional<Link> linkAt(CGPoint point) const;
  // Resolves an address the page writes against the page's address (or its <base>).
  std::string resolve(std::string_view href) const;

  // ---- elements (for scripts)
  size_t elementCount() const;
  Element elementById(std::string_view id) const;
  std::string tagName(Element element) const;
  std::optional<std::string> attribute(Element element, std::string_view name) const;
  // Records the attribute; the caller makes the page again with overrides() to restyle it.
  void setAttribute(Element element, const std::string& name, const std::string& value);
  const Overrides& overrides() const { return overrides_; }
  // The element's border box in page coordinates (zero when it is not laid out).
  CGRect borderBox(Element element) const;
  // The nearest positioned ancestor, else the body; kNoElement for the body and the root.
  Element offsetParent(Element element) const;

  // ---- forms
  enum class ControlKind { Text, Password, Email, Hidden, TextArea, Submit, Button };
  struct Control {
    Element element = kNoElement;
    ControlKind kind = ControlKind::Text;
    std::string name;
    std::string value;  // the page's initial value (a button's label)
    std::string placeholder;
    Element form = kNoElement;  // the form the control belongs to
    CGRect frame;               // border box, page coordinates
    bool visible = true;        // laid out and shown
  };
  std::vector<Control> controls() const;
  struct Submission {
    std::string method;  // "GET" or "POST"
    std::string url;     // absolute; a GET carries the fields in its query
    std::string body;    // a POST's URL-encoded fields
  };
  // The submission of the form by the submitter (kNoElement: Return in a field), with the
  // current values of the form's controls (by element; a control not named keeps the page's
  // value).  Nothing for an element that is no form.
  std::optional<Submission> submission(Element form, Element submitter,
                                       const std::map<Element, std::string>& values) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Overrides overrides_;
  bool tooLarge_ = false;
  bool outgrewBudget_ = false;
  size_t layoutSteps_ = 0;
  // Drops what the engine made of the page: it outgrew its budget.
  void refuse(bool outgrew);
};

// "application/x-www-form-urlencoded" of one name or value.
std::string WebFormEncode(std::string_view text);
