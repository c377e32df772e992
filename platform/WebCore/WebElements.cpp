// The elements litehtml makes for a page, made here so that each carries its number in
// document order and keeps the attributes a script set over the page's own; and the words
// litehtml breaks text into, as Chinese typesetting breaks lines.
#include <litehtml.h>
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_script.h>
#include <litehtml/el_style.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_text.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "CoreText/TextScan.h"
#include "WebCore/WebDocumentContainer.h"
#include "WebCore/WebPageShape.h"

namespace webcore {

namespace {

using Attributes = std::map<std::string, std::string>;

// Spans are read as browsers read them (a table's grid holds a cell for every column spanned).
std::string clampedAttribute(const char* name, const char* value) {
  if (!name || !value) return value ? value : "";
  if (std::strcmp(name, "colspan") == 0) return std::to_string(clampedColumnSpan(value));
  if (std::strcmp(name, "rowspan") == 0) return std::to_string(clampedRowSpan(value));
  return value;
}

// A box laid out, or an element's styles read, costs about as much as four selectors tried on
// an element.
constexpr size_t kBoxSteps = 4;

// Every element carries its number, keeps what a script set over the page's own attributes and
// spends the page's budget on the work the engine does for it: once the budget ran out, styling
// and layout answer at once without work, and the page is dropped.
template <class Base>
class Numbered : public Base, public NumberedElement {
 public:
  Numbered(const std::shared_ptr<litehtml::document>& doc, WebPage::Element number,
           const Attributes* overrides, DocumentContainer& container)
      : Base(doc), NumberedElement(number), overrides_(overrides), container_(container) {
    if (overrides_)
      for (const auto& [name, value] : *overrides_)
        Base::set_attr(name.c_str(), clampedAttribute(name.c_str(), value.c_str()).c_str());
  }
  void set_attr(const char* name, const char* value) override {
    // What a script set stays: the page's own value comes after it while the page is made.
    if (overrides_ && name && overrides_->count(name)) return;
    Base::set_attr(name, clampedAttribute(name, value).c_str());
  }
  void apply_stylesheet(const litehtml::css& stylesheet) override {
    if (container_.spend()) Base::apply_stylesheet(stylesheet);
  }
  void parse_styles(bool reparse) override {
    // Reading an element's styles looks up its ancestors for each inherited property.
    if (container_.spend(kBoxSteps)) Base::parse_styles(reparse);
  }
  int select(const litehtml::css_selector& selector, bool pseudo) override {
    return container_.spend() ? Base::select(selector, pseudo) : 0;
  }
  int select(const litehtml::css_element_selector& selector, bool pseudo) override {
    return container_.spend() ? Base::select(selector, pseudo) : 0;
  }
  int render(int x, int y, int maxWidth, bool secondPass) override {
    return container_.spend(kBoxSteps) ? Base::render(x, y, maxWidth, secondPass) : 0;
  }
  int render_inline(const litehtml::element::ptr& container, int maxWidth) override {
    return container_.spend(kBoxSteps) ? Base::render_inline(container, maxWidth) : 0;
  }

 private:
  const Attributes* overrides_;
  DocumentContainer& container_;
};

template <class Base>
std::shared_ptr<litehtml::element> make(const std::shared_ptr<litehtml::document>& doc,
                                        WebPage::Element number, const Attributes* overrides,
                                        DocumentContainer& container) {
  return std::make_shared<Numbered<Base>>(doc, number, overrides, container);
}

using Maker = std::shared_ptr<litehtml::element> (*)(const std::shared_ptr<litehtml::document>&,
                                                     WebPage::Element, const Attributes*,
                                                     DocumentContainer&);

// litehtml's own classes for the tags that have one.
Maker makerFor(std::string_view tag) {
  static const std::pair<std::string_view, Maker> kMakers[] = {
      {"br", &make<litehtml::el_break>},      {"p", &make<litehtml::el_para>},
      {"img", &make<litehtml::el_image>},     {"table", &make<litehtml::el_table>},
      {"td", &make<litehtml::el_td>},         {"th", &make<litehtml::el_td>},
      {"link", &make<litehtml::el_link>},     {"title", &make<litehtml::el_title>},
      {"a", &make<litehtml::el_anchor>},      {"tr", &make<litehtml::el_tr>},
      {"style", &make<litehtml::el_style>},   {"base", &make<litehtml::el_base>},
      {"body", &make<litehtml::el_body>},     {"div", &make<litehtml::el_div>},
      {"script", &make<litehtml::el_script>}, {"font", &make<litehtml::el_font>},
  };
  for (const auto& [name, maker] : kMakers)
    if (name == tag) return maker;
  return &make<litehtml::html_tag>;
}

std::string lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

const std::string* find(const litehtml::string_map& attributes, const char* name) {
  auto it = attributes.find(name);
  return it == attributes.end() ? nullptr : &it->second;
}

}  // namespace

WebPage::Element numberOf(const litehtml::element* element) {
  auto* numbered = dynamic_cast<const NumberedElement*>(element);
  return numbered ? numbered->number() : WebPage::kNoElement;
}

std::shared_ptr<litehtml::element> DocumentContainer::create_element(
    const char* tag_name, const litehtml::string_map& attributes,
    const std::shared_ptr<litehtml::document>& doc) {
  std::string_view tag = tag_name ? tag_name : "";
  WebPage::Element number = created_++;
  auto found = overrides_.find(number);
  const Attributes* overrides = found == overrides_.end() ? nullptr : &found->second;
  addNodes(1);
  auto element = makerFor(tag)(doc, number, overrides, *this);
  if (tag == "input") {
    // A button input shows its value as its label: the label's text sizes its box.
    const std::string* type = find(attributes, "type");
    std::string kind = type ? lowercase(*type) : std::string();
    if (kind == "submit" || kind == "button" || kind == "reset") {
      const std::string* value = find(attributes, "value");
      std::string label = value ? *value : (kind == "reset" ? "重置" : "提交");
      if (!label.empty())
        element->appendChild(std::make_shared<litehtml::el_text>(label.c_str(), doc));
    }
  }
  return element;
}

size_t DocumentContainer::collectElements(litehtml::element& root) {
  elements_.assign(created_, nullptr);
  size_t deepestTable = 0;
  // Without recursion: the tree may be as deep as the depth guard lets a page be.
  std::vector<std::pair<litehtml::element*, size_t>> open{{&root, 0}};
  while (!open.empty()) {
    auto [element, tables] = open.back();
    open.pop_back();
    WebPage::Element number = numberOf(element);
    if (number < elements_.size()) elements_[number] = element;
    auto display = element->get_display();
    if (display == litehtml::display_table || display == litehtml::display_inline_table)
      deepestTable = std::max(deepestTable, ++tables);
    for (size_t i = element->get_children_count(); i-- > 0;)
      if (auto child = element->get_child(int(i))) open.push_back({child.get(), tables});
  }
  return deepestTable;
}

void DocumentContainer::split_text(const char* text,
                                   const std::function<void(const char*)>& on_word,
                                   const std::function<void(const char*)>& on_space) {
  if (!text || !*text) return;
  std::string_view all(text);
  std::string word;
  // Words run between the places a line may start; blanks stand on their own.
  // Every word and blank is an element of the page: a page of endless words is dropped, and
  // what is left of its text is no longer split.
  bool room = true;
  auto flush = [&] {
    if (!word.empty() && (room = room && addNodes(1))) on_word(word.c_str());
    word.clear();
  };
  size_t start = 0;
  auto paragraph = [&](std::string_view part) {
    std::vector<bool> starts = textscan::lineStarts(part, false);
    size_t k = 0;
    for (size_t i = 0; i < part.size(); ++k) {
      auto [cp, length] = textscan::decode(part, i);
      bool blank = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f';
      if (blank) {
        flush();
        std::string space(part.substr(i, length));
        if ((room = room && addNodes(1))) on_space(space.c_str());
      } else {
        if (k < starts.size() && starts[k]) flush();
        word.append(part.substr(i, length));
      }
      i += length;
    }
  };
  // Line breaks (pre-formatted text) are blanks of their own as well.
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i < all.size() && all[i] != '\n') continue;
    paragraph(all.substr(start, i - start));
    if (i < all.size()) {
      flush();
      if ((room = room && addNodes(1))) on_space("\n");
    }
    start = i + 1;
  }
  flush();
}

}  // namespace webcore
