// Turns a small XHTML-like markup, or plain text, into a styled-text node tree
// (ULStyledNode.h), optionally making web addresses into links and newlines into line breaks.
// Callers reach it through ULStyledText's factories.
//
// Markup: span, br, div, p, b/strong, i/em, a (href), button (href) and img (class, src, width,
// height) make nodes; other tags make none, but every end tag closes the innermost open element,
// whichever tag opened it.  Elements nest at most kMaxDepth deep: a tag opened deeper makes no
// node (its text joins the deepest element) and its end tag closes nothing, so that no markup
// lays out deeper than the stack allows.  Entities: nbsp (an ordinary space), amp, quot, lt and gt;
// any other stands for nothing.  Markup that is not well formed keeps the nodes built before the
// fault.
//
// Main thread only; a parser is used once.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "Foundation/NSXMLParser.h"
#include "uilib/styledtext/ULStyledNode.h"

class ULStyledTextParser : public NSObject, public NSXMLParserDelegate {
  NS_CLASS(ULStyledTextParser, NSObject)
 public:
  static constexpr size_t kMaxDepth = 256;

  const std::shared_ptr<ULStyledNode>& rootNode() const { return rootNode_; }
  void setRootNode(std::shared_ptr<ULStyledNode> node) { rootNode_ = std::move(node); }
  bool parseLineBreaks() const { return parseLineBreaks_; }
  void setParseLineBreaks(bool parse) { parseLineBreaks_ = parse; }
  bool parseURLs() const { return parseURLs_; }
  void setParseURLs(bool parse) { parseURLs_ = parse; }

  void parseXHTML(const std::string& markup);
  void parseText(const std::string& text);
  void parseText(const std::string& text, bool urls);
  // Runs of text with every "http://" or "https://" address (up to the next space) as a link.
  void parseURLs(const std::string& text);

  // NSXMLParserDelegate
  void parserDidStartElement(NSXMLParser& parser, const std::string& elementName,
                             const std::string& namespaceURI, const std::string& qualifiedName,
                             const ValueDictionary& attributes) override;
  void parserDidEndElement(NSXMLParser& parser, const std::string& elementName,
                           const std::string& namespaceURI,
                           const std::string& qualifiedName) override;
  void parserFoundCharacters(NSXMLParser& parser, const std::string& string) override;
  std::optional<std::string> parserResolveExternalEntityName(NSXMLParser& parser,
                                                             const std::string& name,
                                                             const std::string& systemID) override;

 private:
  void addNode(std::shared_ptr<ULStyledNode> node);
  void pushNode(std::shared_ptr<ULStyledElement> element);
  void popNode();
  void flushCharacters();

  std::shared_ptr<ULStyledNode> rootNode_;
  std::weak_ptr<ULStyledElement> topElement_;
  std::weak_ptr<ULStyledNode> lastNode_;
  std::optional<std::string> chars_;
  std::vector<std::weak_ptr<ULStyledElement>> stack_;
  // Tags open beyond kMaxDepth.
  size_t tagsTooDeep_ = 0;
  bool parseLineBreaks_ = false;
  bool parseURLs_ = false;
};
