#include "uilib/styledtext/ULStyledTextParser.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "Foundation/NSClass.h"

NS_CLASS_IMPLEMENTATION(ULStyledTextParser) {}

namespace {

// ASCII letters only, so every byte keeps its offset: parseURLs searches the lowered copy and cuts
// the original at the same positions.
std::string lowercased(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The length in bytes of the newline character at `i`, or 0 when there is none: line feed,
// vertical tab, form feed, carriage return, next line and the line and paragraph separators.
size_t newlineAt(const std::string& text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
    return 2;
  }
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    auto c2 = static_cast<unsigned char>(text[i + 2]);
    if (c2 == 0xA8 || c2 == 0xA9) return 3;
  }
  return 0;
}

// A size attribute: its leading number; a negative, infinite or unreadable one is no size.
std::optional<CGFloat> sizeAttribute(const Value& value) {
  if (!value.isString()) return std::nullopt;
  std::string text(value.string());
  char* end = nullptr;
  // Example: "12px" reads as 12, "-5" is no size, and "abc" reads nothing and counts as 0.
  double number = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) number = 0;
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  return static_cast<CGFloat>(number);
}

std::string stringAttribute(const ValueDictionary& attributes, std::string_view name) {
  // Empty when there is no attribute dictionary or the value is not a string.
  if (!attributes) return {};
  Value value = attributes->objectForKey(name);
  return value.isString() ? std::string(value.string()) : std::string();
}

}  // namespace

void ULStyledTextParser::parseXHTML(const std::string& markup) {
  // The wrapper lets a fragment with several top-level elements or bare text parse as one
  // document. Its tag makes no node, so its contents land at the top level.
  auto reader = std::make_shared<NSXMLParser>("<x>" + markup + "</x>");
  reader->setDelegate(self<ULStyledTextParser>());
  // A fault ends the walk; what was built before it stays.
  reader->parse();
  // Picks up the characters still buffered when a fault stopped the walk.
  flushCharacters();
}

void ULStyledTextParser::parseText(const std::string& text) {
  if (!parseLineBreaks_) {
    parseText(text, parseURLs_);
    return;
  }
  size_t start = 0;
  // Example: "a\r\nb" gives text "a", a break, an empty piece, a break, then "b"; with URLs on the
  // empty piece adds nothing, with them off it becomes an empty text node.
  for (size_t i = 0; i < text.size();) {
    size_t n = newlineAt(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    parseText(text.substr(start, i - start), parseURLs_);
    addNode(std::make_shared<ULStyledLineBreakNode>());
    i += n;
    start = i;
  }
  parseText(text.substr(start), parseURLs_);
}

void ULStyledTextParser::parseText(const std::string& text, bool urls) {
  if (urls) {
    parseURLs(text);
  } else {
    addNode(std::make_shared<ULStyledTextNode>(text));
  }
}

void ULStyledTextParser::parseURLs(const std::string& text) {
  if (text.empty()) return;
  std::string lower = lowercased(text);
  size_t p = 0;
  while (p < text.size()) {
    size_t http = lower.find("http://", p);
    size_t https = lower.find("https://", p);
    // A prefix that is not found is npos, the largest value, so min takes the other one.
    size_t m = std::min(http, https);
    if (m == std::string::npos) {
      addNode(std::make_shared<ULStyledTextNode>(text.substr(p)));
      return;
    }
    if (m > p) addNode(std::make_shared<ULStyledTextNode>(text.substr(p, m - p)));
    // A link ends at the first space only; other whitespace stays part of the URL.
    size_t s = text.find(' ', m);
    std::string url = text.substr(m, s == std::string::npos ? std::string::npos : s - m);
    // The address is both the link's text and its URL.
    addNode(ULStyledLinkNode::make(url, url));
    if (s == std::string::npos) return;
    p = s;
  }
}

void ULStyledTextParser::addNode(std::shared_ptr<ULStyledNode> node) {
  // The first node becomes the root. Later nodes go into the open element, or after lastNode_ at
  // the top level; only top-level nodes move lastNode_.
  if (!rootNode_) {
    rootNode_ = node;
    lastNode_ = node;
  } else if (auto top = topElement_.lock()) {
    top->addChild(std::move(node));
  } else if (auto last = lastNode_.lock()) {
    last->setNextSibling(node);
    lastNode_ = node;
  }
}

void ULStyledTextParser::pushNode(std::shared_ptr<ULStyledElement> element) {
  // The element lands where any node would, then takes the later nodes as its children until
  // popNode.
  addNode(element);
  stack_.push_back(element);
  topElement_ = element;
}

void ULStyledTextParser::popNode() {
  if (!stack_.empty()) stack_.pop_back();
  // The parent becomes the target again, or the top level once the stack is empty.
  topElement_ = stack_.empty() ? std::weak_ptr<ULStyledElement>() : stack_.back();
}

void ULStyledTextParser::flushCharacters() {
  // Text that arrived in several callbacks is joined first, so an address split across them still
  // becomes one link.
  if (chars_ && !chars_->empty()) parseText(*chars_);
  chars_.reset();
}

void ULStyledTextParser::parserDidStartElement(NSXMLParser&, const std::string& elementName,
                                               const std::string&, const std::string&,
                                               const ValueDictionary& attributes) {
  // Flushed first, so text before the tag goes into the enclosing element, not the new one.
  flushCharacters();
  // Once a tag is too deep, every tag inside it is also counted until its end is met. Their
  // characters still become text in the deepest open element.
  if (tagsTooDeep_ > 0 || stack_.size() >= kMaxDepth) {
    ++tagsTooDeep_;
    return;
  }
  std::string tag = lowercased(elementName);
  std::shared_ptr<ULStyledElement> element;
  if (tag == "span") {
    element = std::make_shared<ULStyledInline>();
    element->setClassName(stringAttribute(attributes, "class"));
  } else if (tag == "br") {
    element = std::make_shared<ULStyledLineBreakNode>();
    element->setClassName(stringAttribute(attributes, "class"));
  } else if (tag == "div" || tag == "p") {
    element = std::make_shared<ULStyledBlock>();
    element->setClassName(stringAttribute(attributes, "class"));
  } else if (tag == "b" || tag == "strong") {
    element = std::make_shared<ULStyledBoldNode>();
  } else if (tag == "i" || tag == "em") {
    element = std::make_shared<ULStyledItalicNode>();
  } else if (tag == "a") {
    // The link's text comes from the child nodes added while it is open.
    element = ULStyledLinkNode::make(stringAttribute(attributes, "href"));
  } else if (tag == "button") {
    element = ULStyledButtonNode::make(stringAttribute(attributes, "href"));
  } else if (tag == "img") {
    auto image = std::make_shared<ULStyledImageNode>();
    image->setClassName(stringAttribute(attributes, "class"));
    image->setURL(stringAttribute(attributes, "src"));
    if (attributes) {
      // Width and height are set only when they read as a size.
      if (auto w = sizeAttribute(attributes->objectForKey("width"))) image->setWidth(*w);
      if (auto h = sizeAttribute(attributes->objectForKey("height"))) image->setHeight(*h);
    }
    element = image;
  }
  // An unknown tag makes no node; its text goes to the enclosing element.
  if (element) pushNode(std::move(element));
}

void ULStyledTextParser::parserDidEndElement(NSXMLParser&, const std::string&, const std::string&,
                                             const std::string&) {
  flushCharacters();
  // Ends of skipped tags only count down, so the open elements stay as they were.
  if (tagsTooDeep_ > 0) {
    --tagsTooDeep_;
    return;
  }
  popNode();
}

void ULStyledTextParser::parserFoundCharacters(NSXMLParser&, const std::string& string) {
  if (chars_) {
    *chars_ += string;
  } else {
    chars_ = string;
  }
}

std::optional<std::string> ULStyledTextParser::parserResolveExternalEntityName(
    NSXMLParser&, const std::string& name, const std::string&) {
  static const std::map<std::string, std::string, std::less<>> entities = {
      {"nbsp", " "}, {"amp", "&"}, {"quot", "\""}, {"lt", "<"}, {"gt", ">"}};
  // Only these five names are resolved; any other gives nullopt.
  auto it = entities.find(name);
  if (it == entities.end()) return std::nullopt;
  return it->second;
}
