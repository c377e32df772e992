// The page engine's side of litehtml (private to WebCore): fonts and text through CoreText's
// measurer, boxes, borders, backgrounds, list markers and pictures through CoreGraphics,
// style sheets and pictures through the page's environment, and the elements litehtml makes,
// numbered in document order with the attributes scripts set kept over the page's own.
#pragma once

#include <litehtml.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "CoreText/TextMeasurer.h"
#include "CoreText/TextScan.h"
#include "WebCore/WebPage.h"

namespace webcore {

// Every element litehtml makes for the page carries its number.
class NumberedElement {
 public:
  explicit NumberedElement(WebPage::Element number) : number_(number) {}
  virtual ~NumberedElement() = default;
  WebPage::Element number() const { return number_; }

 private:
  WebPage::Element number_;
};

// The number of an element litehtml made, kNoElement for text and anonymous boxes.
WebPage::Element numberOf(const litehtml::element* element);

// Final: litehtml's base has no virtual destructor, and the page deletes its container by
// this type.
class DocumentContainer final : public litehtml::document_container {
 public:
  DocumentContainer(const WebPage::Environment& environment, const WebPage::Overrides& overrides,
                    std::shared_ptr<TextMeasurer> measurer);

  // ---- what the page collected while it was made
  // The page's elements by number, read from the document's tree once it is made: litehtml
  // drops some of the elements it asks for (those its tree builder moves or replaces), so only
  // those the tree holds are kept; a number whose element was dropped holds null.  The pointers
  // live as long as the document and its tree stay as they are.  Answers how deep boxes laid
  // out as tables (by tag or by style) nest.
  size_t collectElements(litehtml::element& root);
  const std::vector<litehtml::element*>& elements() const { return elements_; }
  const std::string& caption() const { return caption_; }
  const std::string& baseURL() const { return baseURL_; }
  std::vector<std::string>& missingStyleSheets() { return missingSheets_; }
  const std::vector<std::string>& pictureURLs() const { return pictureOrder_; }
  // The pictures handed in, by absolute address.
  bool setPicture(const std::string& url, CGImageRef image);
  bool hasPicture(const std::string& url) const {
    auto it = pictures_.find(url);
    return it != pictures_.end() && it->second != nullptr;
  }
  std::string resolve(std::string_view href, std::string_view base = {}) const;
  void setViewport(CGSize viewport) { viewport_ = viewport; }

  // ---- the budget of the work under way (making the page or a layout)
  enum class Overrun { None, Steps, Nodes };
  void beginWork(const WebPage::Budget& budget);
  // Takes steps of the budget; false once it ran out (every later call is then false at once,
  // so that what the engine still asks is answered without work).
  bool spend(size_t steps = 1) {
    if (overrun_ != Overrun::None) return false;
    steps_ += steps;
    if (steps_ > budget_.steps || (stop_ && stop_->load(std::memory_order_relaxed))) {
      overrun_ = Overrun::Steps;
      return false;
    }
    if ((steps_ & 1023) < steps && std::chrono::steady_clock::now() > deadline_) {
      overrun_ = Overrun::Steps;
      return false;
    }
    return true;
  }
  // Counts elements and words made: what the page keeps.
  bool addNodes(size_t count);
  Overrun overrun() const { return overrun_; }
  size_t steps() const { return steps_; }
  // The elements are let go with the document.
  void forgetElements() { elements_.clear(); }
  // Drawing goes to the context between these two (clips litehtml sets are undone at the end).
  void beginDrawing(CGContext* context);
  void endDrawing();

  // ---- litehtml::document_container
  litehtml::uint_ptr create_font(const char* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const char* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const char* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const char* src, const char* baseurl, bool redraw_on_ready) override;
  void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const char* caption) override;
  void set_base_url(const char* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override;
  void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
  void set_cursor(const char* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const char* tag_name, const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
  void split_text(const char* text, const std::function<void(const char*)>& on_word,
                  const std::function<void(const char*)>& on_space) override;

 private:
  struct Font {
    TextFont font;
    unsigned decoration = 0;
    int ascent = 0;
    int height = 0;
    std::unordered_map<std::string, int> widths;  // of the words measured
  };
  Font* font(litehtml::uint_ptr handle);
  CGImageRef picture(const char* src, const char* baseurl) const;
  void fillRoundedRect(CGContext& context, const litehtml::position& box,
                       const litehtml::border_radiuses& radii);

  const WebPage::Environment& environment_;
  const WebPage::Overrides& overrides_;
  std::shared_ptr<TextMeasurer> measurer_;
  std::vector<std::unique_ptr<Font>> fonts_;
  size_t created_ = 0;  // elements made for the page, numbered in order
  size_t nodes_ = 0;    // elements and words made
  WebPage::Budget budget_;
  const std::atomic<bool>* stop_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  size_t steps_ = 0;
  Overrun overrun_ = Overrun::None;
  // Imports under way, by the address of each sheet: the sheet that imported it ("" for the
  // page's own), so that the chain of a sheet can be read back.
  std::map<std::string, std::string> importedBy_;
  size_t imports_ = 0;
  std::vector<litehtml::element*> elements_;
  std::string caption_;
  std::string baseURL_;
  std::string defaultFontName_ = "sans-serif";
  std::vector<std::string> missingSheets_;
  std::unordered_map<std::string, CGImageRef> pictures_;
  std::vector<std::string> pictureOrder_;
  CGSize viewport_;
  int clips_ = 0;  // clips set and not yet removed on the context being drawn
  CGContext* clipContext_ = nullptr;
};

}  // namespace webcore
