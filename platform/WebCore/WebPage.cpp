/*
 * Builds one page on top of litehtml. The constructor repairs the HTML, measures its shape and
 * refuses it when it is past the bounds, then parses it under a mutex into the shared master
 * context. It then lets the container number the elements and find the title. layout renders at a
 * width, and draw paints through the container's drawing hooks, both spending from the budget. The
 * queries (text, links, controls, attributes, submission) walk the container's numbered elements.
 * A width of zero marks a page not yet laid out, so geometry reads as zero until layout runs.
 * refuse drops the engine's work whenever a budget is overrun.
 */
#include "WebCore/WebPage.h"

#include <litehtml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Foundation/NSURL.h"
#include "WebCore/WebDocumentContainer.h"
#include "WebCore/WebMasterStyleSheet.h"
#include "WebCore/WebPageShape.h"

namespace {

using webcore::numberOf;
using Overrun = webcore::DocumentContainer::Overrun;

// What the parser may take to measure a page (its tree, many times the page's bytes).
constexpr size_t kParseMemory = size_t(128) << 20;

// The master sheet parsed once: every page starts from the same context.
litehtml::context& masterContext() {
  // The lambda runs once, on the first call, and later calls get the same context. It is never
  // deleted, so it outlives every document that refers to it.
  static litehtml::context* context = [] {
    auto* made = new litehtml::context;
    // Copied into a std::string because load_master_stylesheet takes a C string and a string_view
    // may lack the terminating null.
    made->load_master_stylesheet(std::string(webcore::masterStyleSheet()).c_str());
    return made;
  }();
  return *context;
}

// Held while a document is created from the master context, so pages built on two threads do not
// read it at once.
std::mutex& masterMutex() {
  static std::mutex mutex;
  return mutex;
}

// ASCII only: bytes outside A–Z, UTF-8 included, pass through unchanged, so "Type" becomes "type".
std::string lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string textOf(litehtml::element& element) {
  litehtml::tstring text;
  element.get_text(text);
  return text;
}

CGRect borderBoxOf(const litehtml::element& element) {
  // The placement is the content box, so it is widened by padding and borders. For example, x=10
  // and width=100 with 4px padding and a 1px border on each side gives x=5 and width=110.
  litehtml::position p = element.get_placement();
  litehtml::margins padding = element.get_paddings(), borders = element.get_borders();
  return CGRectMake(p.x - padding.left - borders.left, p.y - padding.top - borders.top,
                    p.width + padding.width() + borders.width(),
                    p.height + padding.height() + borders.height());
}

// An inline element's box is the union of what it holds; a block's its border box.
CGRect boxOf(litehtml::element& element) {
  // Hidden and empty boxes give CGRectNull, which CGRectUnion ignores. An inline element is
  // therefore the union of only the children that have area.
  if (element.get_display() == litehtml::display_none) return CGRectNull;
  bool isInline = element.get_display() == litehtml::display_inline ||
                  element.get_display() == litehtml::display_inline_text;
  if (!isInline || element.get_children_count() == 0) {
    CGRect box = borderBoxOf(element);
    return box.size.width > 0 || box.size.height > 0 ? box : CGRectNull;
  }
  CGRect all = CGRectNull;
  for (size_t i = 0; i < element.get_children_count(); ++i)
    if (auto child = element.get_child(int(i))) all = CGRectUnion(all, boxOf(*child));
  return all;
}

CGRect frameOf(litehtml::element& element) {
  // Callers get CGRectZero rather than a null rect when nothing has area.
  CGRect box = boxOf(element);
  return CGRectIsNull(box) ? CGRectZero : box;
}

// Blanks collapsed to single spaces; "\n" kept.
void appendCollapsed(std::string& out, std::string_view text) {
  // Whitespace in the text, newlines included, becomes at most one space. None is added at the
  // start or after a newline already in out, so "  a \n b" appends "a b".
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
    } else {
      out += c;
    }
  }
}

void endLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

void collectText(litehtml::element& element, std::string& out) {
  if (element.get_display() == litehtml::display_none) return;
  const char* tag = element.get_tagName();
  std::string_view name = tag ? tag : "";
  // Form controls are the web view's own views: their texts are not the page's.
  if (name == "input" || name == "textarea" || name == "select" || name == "button") return;
  if (name == "br") {
    endLine(out);
    // After endLine, out ends in a newline unless it is empty, so this adds one only at the very
    // start. Two <br>s in a row give a single break.
    if (out.empty() || out.back() != '\n') out += '\n';
    return;
  }
  // A childless node the container gave no number is a run of text. A numbered element without
  // children falls through to the block handling below.
  if (element.get_children_count() == 0 && numberOf(&element) == WebPage::kNoElement) {
    appendCollapsed(out, textOf(element));
    return;
  }
  // Inline-block is counted as inline, so its text stays on the surrounding line.
  bool block = element.get_display() != litehtml::display_inline &&
               element.get_display() != litehtml::display_inline_text &&
               element.get_display() != litehtml::display_inline_block;
  if (block) endLine(out);
  for (size_t i = 0; i < element.get_children_count(); ++i)
    if (auto child = element.get_child(int(i))) collectText(*child, out);
  if (block) endLine(out);
}

}  // namespace

// Owns the engine's pieces. width stays 0 until a layout, and links, linkAt, borderBox and
// controls read that as not laid out.
struct WebPage::Impl {
  Environment environment;
  std::shared_ptr<TextMeasurer> measurer = TextMeasurer::current();
  std::unique_ptr<webcore::DocumentContainer> container;
  litehtml::document::ptr document;
  std::string title;
  int width = 0;
  int height = 0;

  litehtml::element* element(Element e) const {
    // kNoElement is the largest size_t, so it and every other out-of-range number give null.
    if (!container || e >= container->elements().size()) return nullptr;
    return container->elements()[e];
  }
};

WebPage::WebPage(std::string_view html, Environment environment, Overrides overrides)
    : impl_(std::make_unique<Impl>()), overrides_(std::move(overrides)) {
  impl_->environment = std::move(environment);
  // The container is made before any refusal, so a refused page still answers missingStyleSheets,
  // elementCount and the other container queries.
  impl_->container =
      std::make_unique<webcore::DocumentContainer>(impl_->environment, overrides_, impl_->measurer);
  if (html.size() > kMaxBytes) {
    tooLarge_ = true;
    return;
  }
  std::string text = textscan::repaired(html);
  const Budget& budget = impl_->environment.budget;
  // The budget cannot raise the node limit past kMaxNodes.
  size_t nodes = std::min(budget.nodes, kMaxNodes);
  // The parser's tree takes far less than this a node.
  auto shape = webcore::measurePage(text, std::min(kParseMemory, (1 << 20) + nodes * 512),
                                    budget.stop.get());
  if (!shape) {
    tooLarge_ = true;
    // A failed measurement counts as outgrowing the budget only when a stop flag exists and is
    // set.
    outgrewBudget_ = budget.stop && budget.stop->load();
    return;
  }
  // Text nodes share the node budget with elements: with nodes = 1,000, a page of 700 elements and
  // 400 text nodes is refused.
  if (shape->depth > kMaxDepth || shape->elements > kMaxElements ||
      shape->elements + shape->textNodes > nodes || shape->tableDepth > kMaxTableDepth ||
      shape->largestTable > kMaxTableCells) {
    tooLarge_ = true;
    return;
  }
  // Started before parsing so that the parse's steps and time count against the budget.
  impl_->container->beginWork(budget);
  {
    // The master context is shared: pages made on two threads take turns reading it.
    std::lock_guard<std::mutex> lock(masterMutex());
    impl_->document =
        litehtml::document::createFromUTF8(text.c_str(), impl_->container.get(), &masterContext());
  }
  if (auto overrun = impl_->container->overrun(); overrun != Overrun::None) {
    // Only a steps overrun marks the page as one a larger budget might save. Any other kind of
    // overrun refuses it as simply too large.
    refuse(overrun == Overrun::Steps);
    return;
  }
  // Tables nest in style sheets too (display: table): those are bounded as tables of tags are.
  if (impl_->document && impl_->document->root() &&
      impl_->container->collectElements(*impl_->document->root()) > kMaxTableDepth) {
    refuse(false);
    return;
  }
  // Taken only when the page was accepted; a refused page keeps an empty title.
  impl_->title = impl_->container->caption();
}

WebPage::~WebPage() {
  // The document goes before the container it calls.
  if (impl_) impl_->document.reset();
}

void WebPage::refuse(bool outgrew) {
  // The container's element pointers lead into the document's tree, so they are dropped before the
  // document is released. Height goes to 0 so height() reports nothing laid out.
  impl_->container->forgetElements();
  impl_->document.reset();
  impl_->height = 0;
  tooLarge_ = true;
  outgrewBudget_ = outgrew;
}

void WebPage::setBudget(Budget budget) {
  // Affects only later layouts; the page is already built with the budget it was made with.
  impl_->environment.budget = std::move(budget);
}

const std::vector<std::string>& WebPage::missingStyleSheets() const {
  return impl_->container->missingStyleSheets();
}

int WebPage::layout(int width) {
  if (!impl_->document) return 0;
  // A negative width is clamped to 0, and a page laid out at width 0 still reads as not laid out
  // for geometry.
  impl_->width = std::max(width, 0);
  impl_->container->setViewport(CGSizeMake(impl_->width, impl_->environment.viewport.height));
  impl_->container->beginWork(impl_->environment.budget);
  impl_->document->render(impl_->width);
  // Recorded even when the layout overran, so the caller sees what the failed attempt spent.
  layoutSteps_ = impl_->container->steps();
  if (impl_->container->overrun() != Overrun::None) {
    // The document is dropped, so every later layout returns 0 at once.
    refuse(true);
    return 0;
  }
  impl_->height = impl_->document->height();
  return impl_->height;
}

int WebPage::width() const {
  return impl_->width;
}

int WebPage::height() const {
  return impl_->height;
}

void WebPage::draw(CGContext& context, CGRect clip) {
  if (!impl_->document) return;
  // The origin is floored and the size ceiled plus one so the whole clip is covered. A clip at
  // x=10.5 with width 20.2 becomes x=10, width 22, covering 10 to 32.
  litehtml::position area(int(std::floor(clip.origin.x)), int(std::floor(clip.origin.y)),
                          int(std::ceil(clip.size.width)) + 1,
                          int(std::ceil(clip.size.height)) + 1);
  // The save and restore keep the clip and any state the drawing changes from reaching the
  // caller's context.
  context.saveGState();
  // Backgrounds of large boxes (the page's root) stay within what was asked for.
  context.clipToRect(clip);
  // litehtml hands the context pointer, passed below as its handle, back to the container's
  // drawing callbacks; begin and end bracket that use.
  impl_->container->beginDrawing(&context);
  impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
  impl_->container->endDrawing();
  context.restoreGState();
}

CGColorRef WebPage::backgroundColor() const {
  // Channels go from 0–255 to 0–1, so alpha 128 becomes about 0.502.
  auto color = [](const litehtml::web_color& c) {
    return CGColor::createGenericRGB(c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                                     c.alpha / 255.0);
  };
  if (impl_->document && impl_->document->root()) {
    auto root = impl_->document->root();
    const litehtml::background* bg = root->get_background(true);
    // A transparent root background falls through to the first body child with a visible colour,
    // then to opaque white.
    if (bg && bg->m_color.alpha > 0) return color(bg->m_color);
    for (size_t i = 0; i < root->get_children_count(); ++i) {
      auto child = root->get_child(int(i));
      if (!child || !child->is_body()) continue;
      const litehtml::background* body = child->get_background(true);
      if (body && body->m_color.alpha > 0) return color(body->m_color);
    }
  }
  return CGColor::createGenericRGB(1, 1, 1, 1);
}

bool WebPage::setPicture(const std::string& url, CGImageRef image) {
  return impl_->container->setPicture(url, std::move(image));
}

bool WebPage::hasPicture(const std::string& url) const {
  return impl_->container->hasPicture(url);
}

const std::vector<std::string>& WebPage::pictureURLs() const {
  return impl_->container->pictureURLs();
}

const std::string& WebPage::title() const {
  return impl_->title;
}

std::string WebPage::text() const {
  std::string out;
  if (impl_->document && impl_->document->root()) collectText(*impl_->document->root(), out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string WebPage::resolve(std::string_view href) const {
  return impl_->container->resolve(href);
}

std::vector<WebPage::Link> WebPage::links() const {
  std::vector<Link> out;
  const auto& elements = impl_->container->elements();
  // Only numbered <a> elements with an href are listed, in document order. Frames stay zero until
  // a layout.
  for (Element e = 0; e < elements.size(); ++e) {
    litehtml::element* el = elements[e];
    if (!el) continue;
    const char* tag = el->get_tagName();
    const char* href = el->get_attr("href");
    if (!tag || std::strcmp(tag, "a") != 0 || !href) continue;
    std::string text;
    appendCollapsed(text, textOf(*el));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    out.push_back({e, text, href, impl_->width > 0 ? frameOf(*el) : CGRectZero});
  }
  return out;
}

std::optional<WebPage::Link> WebPage::linkAt(CGPoint point) const {
  if (!impl_->document || !impl_->document->root() || impl_->width == 0) return std::nullopt;
  int x = int(std::floor(point.x)), y = int(std::floor(point.y));
  // The walk goes from the hit element up through its ancestors, so a point on an image inside a
  // link reports the enclosing link.
  auto hit = impl_->document->root()->get_element_by_point(x, y, x, y);
  for (auto el = hit; el; el = el->parent()) {
    const char* tag = el->get_tagName();
    const char* href = el->get_attr("href");
    if (!tag || std::strcmp(tag, "a") != 0 || !href) continue;
    std::string text;
    appendCollapsed(text, textOf(*el));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return Link{numberOf(el.get()), text, href, frameOf(*el)};
  }
  return std::nullopt;
}

// ---- elements

size_t WebPage::elementCount() const {
  return impl_->container->elements().size();
}

WebPage::Element WebPage::elementById(std::string_view id) const {
  const auto& elements = impl_->container->elements();
  for (Element e = 0; e < elements.size(); ++e) {
    const char* value = elements[e] ? elements[e]->get_attr("id") : nullptr;
    if (value && id == value) return e;
  }
  return kNoElement;
}

std::string WebPage::tagName(Element element) const {
  auto* el = impl_->element(element);
  const char* tag = el ? el->get_tagName() : nullptr;
  return tag ? tag : "";
}

std::optional<std::string> WebPage::attribute(Element element, std::string_view name) const {
  // The name is lowercased so lookups ignore case. Overrides from setAttribute are checked before
  // the page's own attribute.
  std::string key = lowercase(std::string(name));
  if (auto o = overrides_.find(element); o != overrides_.end())
    if (auto a = o->second.find(key); a != o->second.end()) return a->second;
  auto* el = impl_->element(element);
  const char* value = el ? el->get_attr(key.c_str()) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

void WebPage::setAttribute(Element element, const std::string& name, const std::string& value) {
  // Numbers with no element are ignored. The value shows in attribute() at once but changes the
  // layout only when the page is made again.
  if (!impl_->element(element)) return;
  overrides_[element][lowercase(name)] = value;
}

CGRect WebPage::borderBox(Element element) const {
  auto* el = impl_->element(element);
  if (!el || impl_->width == 0) return CGRectZero;
  return frameOf(*el);
}

WebPage::Element WebPage::offsetParent(Element element) const {
  auto* el = impl_->element(element);
  // The body and numbers with no element answer kNoElement. Unnumbered ancestors are skipped, and
  // the root, being neither body nor positioned, is never returned.
  if (!el || el->is_body()) return kNoElement;
  for (auto parent = el->parent(); parent; parent = parent->parent()) {
    Element number = numberOf(parent.get());
    if (number == kNoElement) continue;
    if (parent->is_body() || parent->is_positioned()) return number;
  }
  return kNoElement;
}

// ---- forms

std::vector<WebPage::Control> WebPage::controls() const {
  std::vector<Control> out;
  const auto& elements = impl_->container->elements();
  for (Element e = 0; e < elements.size(); ++e) {
    litehtml::element* el = elements[e];
    if (!el) continue;
    std::string tag = el->get_tagName() ? el->get_tagName() : "";
    Control control;
    control.element = e;
    if (tag == "input") {
      // A missing type means text. The type is lowercased, and types not listed below (checkbox,
      // radio, file and so on) are skipped by the continue.
      std::string type = lowercase(attribute(e, "type").value_or("text"));
      if (type == "password")
        control.kind = ControlKind::Password;
      else if (type == "email")
        control.kind = ControlKind::Email;
      else if (type == "hidden")
        control.kind = ControlKind::Hidden;
      else if (type == "submit")
        control.kind = ControlKind::Submit;
      else if (type == "button" || type == "reset")
        control.kind = ControlKind::Button;
      else if (type == "text" || type == "search" || type == "tel" || type == "url" ||
               type == "number" || type.empty())
        control.kind = ControlKind::Text;
      else
        continue;
      control.value = attribute(e, "value").value_or("");
    } else if (tag == "textarea") {
      control.kind = ControlKind::TextArea;
      control.value = textOf(*el);
      // A newline right after the opening <textarea> tag is not part of its value, as HTML parsing
      // treats it.
      if (!control.value.empty() && control.value.front() == '\n') control.value.erase(0, 1);
    } else if (tag == "button") {
      // A <button> without a type submits, so only an explicit non-submit type makes it a plain
      // Button.
      std::string type = lowercase(attribute(e, "type").value_or("submit"));
      control.kind = type == "submit" ? ControlKind::Submit : ControlKind::Button;
      appendCollapsed(control.value, textOf(*el));
      while (!control.value.empty() && control.value.back() == ' ') control.value.pop_back();
      if (!control.value.empty() && control.value.front() == ' ') control.value.erase(0, 1);
    } else {
      continue;
    }
    // An input button without a value attribute falls back to its own text, as read through
    // attribute(), so an override counts.
    if ((tag == "input") &&
        (control.kind == ControlKind::Submit || control.kind == ControlKind::Button) &&
        !attribute(e, "value"))
      control.value = textOf(*el);
    control.name = attribute(e, "name").value_or("");
    control.placeholder = attribute(e, "placeholder").value_or("");
    // The nearest enclosing <form> owns the control; with none, form stays kNoElement.
    for (auto parent = el->parent(); parent; parent = parent->parent()) {
      const char* ptag = parent->get_tagName();
      if (ptag && std::strcmp(ptag, "form") == 0) {
        control.form = numberOf(parent.get());
        break;
      }
    }
    bool shown = true;
    // Visible requires a layout and display other than none on the control and every ancestor. The
    // master sheet's visibility: hidden does not count, and the frame is filled only when visible.
    for (litehtml::element* at = el; at && shown; at = at->parent().get())
      shown = at->get_display() != litehtml::display_none;
    control.visible = control.kind != ControlKind::Hidden && impl_->width > 0 && shown;
    if (control.visible) control.frame = borderBoxOf(*el);
    out.push_back(std::move(control));
  }
  return out;
}

std::optional<WebPage::Submission> WebPage::submission(
    Element form, Element submitter, const std::map<Element, std::string>& values) const {
  auto* el = impl_->element(form);
  if (!el || tagName(form) != "form") return std::nullopt;
  Submission out;
  // Any method other than post, in any case, gives GET.
  out.method = lowercase(attribute(form, "method").value_or("get")) == "post" ? "POST" : "GET";
  std::string action = attribute(form, "action").value_or("");
  out.url = action.empty() ? impl_->container->baseURL() : resolve(action);
  std::string fields;
  // Hidden and unlaid-out controls still submit. A disabled attribute excludes a control whatever
  // its value, and buttons always send their own value.
  for (const Control& c : controls()) {
    if (c.form != form || c.name.empty()) continue;
    bool isButton = c.kind == ControlKind::Submit || c.kind == ControlKind::Button;
    // Of the buttons only the one that sent the form counts.
    if (isButton && c.element != submitter) continue;
    if (attribute(c.element, "disabled")) continue;
    auto value = values.find(c.element);
    std::string text = value != values.end() && !isButton ? value->second : c.value;
    if (!fields.empty()) fields += '&';
    // Fields join with '&', so name "a b" with value "x&y" becomes "a+b=x%26y".
    fields += WebFormEncode(c.name) + "=" + WebFormEncode(text);
  }
  if (out.method == "POST") {
    out.body = std::move(fields);
  } else {
    size_t cut = out.url.find_first_of("?#");
    if (cut != std::string::npos) out.url.resize(cut);
    out.url += "?" + fields;
  }
  return out;
}

std::string WebFormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // The letters, digits, '*', '-', '.' and '_' pass through and a space becomes '+'. Every other
    // byte is escaped on its own, so a two-byte UTF-8 character gives two escapes.
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High then low nibble in upper-case hex: '&' (0x26) gives "%26".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
