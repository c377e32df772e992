/*
 * Serves as litehtml's document container. It answers the engine's questions about fonts, text
 * widths, pictures, imported style sheets and the viewport, and it paints text, list markers,
 * backgrounds and borders into the CGContext that arrives as the engine's drawing handle. Fonts
 * live in fonts_ for the page's whole life and are handed out as 1-based indices. Pictures are
 * registered by load_image with no image and filled in by setPicture, so until then they measure
 * 0×0 and are skipped when drawing. Clips only take effect between beginDrawing and endDrawing,
 * which unwinds any left open. Each round of work starts with beginWork; addNodes counts the
 * page's nodes against the budget.
 */
#include "WebCore/WebDocumentContainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "Foundation/NSURL.h"

namespace webcore {

namespace {

// The engine's drawing handle is the address of a CGContext; every drawing method casts it back
// this way.
CGContext& contextOf(litehtml::uint_ptr hdc) {
  return *reinterpret_cast<CGContext*>(hdc);
}

CGRect rectOf(const litehtml::position& p) {
  return CGRectMake(p.x, p.y, p.width, p.height);
}

// The engine's 0–255 channels become 0–1 fractions, e.g. red 128 gives about 0.502.
void setFill(CGContext& context, const litehtml::web_color& c) {
  context.setRGBFillColor(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void setStroke(CGContext& context, const litehtml::web_color& c) {
  context.setRGBStrokeColor(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// A picture drawn upright in the page's y-down space.
void drawUpright(CGContext& context, CGRect rect, const CGImageRef& image) {
  context.saveGState();
  // The origin moves to the rectangle's bottom edge and y is negated, so the picture comes out
  // upright in the y-down page. For a rect at y 10, 20 tall, the image's 0…20 maps onto 30…10.
  context.translateCTM(rect.origin.x, rect.origin.y + rect.size.height);
  context.scaleCTM(1, -1);
  context.drawImage(CGRectMake(0, 0, rect.size.width, rect.size.height), image);
  context.restoreGState();
}

// Only the horizontal radii are tested, so a corner with just a vertical radius counts as square.
bool hasRadius(const litehtml::border_radiuses& r) {
  return r.top_left_x > 0 || r.top_right_x > 0 || r.bottom_right_x > 0 || r.bottom_left_x > 0;
}

// Each corner's radius is the larger of its two radii, held between 0 and half the shorter side.
// In a 40×100 box a corner of 30,10 gets 20. The path starts just past the top-left corner and
// arcs through each corner in turn.
void addRoundedRect(CGContext& context, CGRect box, const litehtml::border_radiuses& r) {
  CGFloat limit = std::min(box.size.width, box.size.height) / 2;
  auto radius = [&](int x, int y) { return std::clamp<CGFloat>(std::max(x, y), 0, limit); };
  CGFloat x0 = box.origin.x, y0 = box.origin.y;
  CGFloat x1 = x0 + box.size.width, y1 = y0 + box.size.height;
  CGFloat tl = radius(r.top_left_x, r.top_left_y), tr = radius(r.top_right_x, r.top_right_y);
  CGFloat br = radius(r.bottom_right_x, r.bottom_right_y);
  CGFloat bl = radius(r.bottom_left_x, r.bottom_left_y);
  context.beginPath();
  context.moveToPoint(x0 + tl, y0);
  context.addArcToPoint(x1, y0, x1, y1, tr);
  context.addArcToPoint(x1, y1, x0, y1, br);
  context.addArcToPoint(x0, y1, x0, y0, bl);
  context.addArcToPoint(x0, y0, x1, y0, tl);
  context.closePath();
}

// The marker of an ordered list item ("3.", "c.", "iv.").
std::string markerText(litehtml::list_style_type type, int index) {
  switch (type) {
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin: {
      bool upper = type == litehtml::list_style_type_upper_alpha ||
                   type == litehtml::list_style_type_upper_latin;
      std::string text;
      // Letters count in base 26 with no zero digit: 1 is a, 26 is z, and 27 goes 'a', then
      // n=(27-1)/26=1, giving "aa". An index of 0 or below is treated as 1.
      for (int n = std::max(index, 1); n > 0; n = (n - 1) / 26)
        text.insert(text.begin(), char((upper ? 'A' : 'a') + (n - 1) % 26));
      return text + ".";
    }
    case litehtml::list_style_type_lower_roman:
    case litehtml::list_style_type_upper_roman: {
      static const std::pair<int, const char*> kNumerals[] = {
          {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
          {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      std::string text;
      // The table cannot write past 3999, so the index is held to 1…3999: 0 gives "i." and 4000
      // gives "mmmcmxcix.".
      int n = std::clamp(index, 1, 3999);
      // Greedy from the largest value down: 14 takes x, then iv, giving "xiv".
      for (const auto& [value, numeral] : kNumerals)
        for (; n >= value; n -= value) text += numeral;
      if (type == litehtml::list_style_type_upper_roman)
        for (char& c : text) c = char(c - 'a' + 'A');
      return text + ".";
    }
    default:
      // Decimal and every other numbered type show the index as it is, e.g. "3.".
      return std::to_string(index) + ".";
  }
}

// Words measured per font are kept; a page of endless distinct words starts over.
constexpr size_t kMaxWidthsPerFont = 50000;

}  // namespace

// baseURL_ and viewport_ start from the environment; set_base_url can move the base later.
DocumentContainer::DocumentContainer(const WebPage::Environment& environment,
                                     const WebPage::Overrides& overrides,
                                     std::shared_ptr<TextMeasurer> measurer)
    : environment_(environment),
      overrides_(overrides),
      measurer_(std::move(measurer)),
      baseURL_(environment.baseURL),
      viewport_(environment.viewport) {}

// Resolves against the given base, or the page's base when that is empty. The result is "" when
// the base or the address does not parse. Pictures are keyed by this result, so load_image and
// picture agree on the same key.
std::string DocumentContainer::resolve(std::string_view href, std::string_view base) const {
  std::string_view against = base.empty() ? std::string_view(baseURL_) : base;
  std::shared_ptr<NSURL> url;
  if (!against.empty()) {
    if (auto b = NSURL::URLWithString(against)) url = NSURL::URLWithString(href, b);
  } else {
    url = NSURL::URLWithString(href);
  }
  return url ? url->absoluteString() : std::string();
}

// Accepts only addresses the page asked for through load_image and only a real image. It returns
// true when the picture was stored.
bool DocumentContainer::setPicture(const std::string& url, CGImageRef image) {
  auto it = pictures_.find(url);
  if (it == pictures_.end() || !image) return false;
  it->second = std::move(image);
  return true;
}

// Null for an empty source, an address never asked for, or a picture that has not arrived yet.
CGImageRef DocumentContainer::picture(const char* src, const char* baseurl) const {
  if (!src || !*src) return nullptr;
  auto it = pictures_.find(resolve(src, baseurl ? baseurl : ""));
  return it == pictures_.end() ? nullptr : it->second;
}

// Handles are 1-based so that 0 is never a font: handle 3 is fonts_[2].
DocumentContainer::Font* DocumentContainer::font(litehtml::uint_ptr handle) {
  if (handle == 0 || handle > fonts_.size()) return nullptr;
  return fonts_[handle - 1].get();
}

// ---- fonts and text

litehtml::uint_ptr DocumentContainer::create_font(const char* faceName, int size, int weight,
                                                  litehtml::font_style italic,
                                                  unsigned int decoration,
                                                  litehtml::font_metrics* fm) {
  auto f = std::make_unique<Font>();
  f->font.name = faceName ? faceName : "";
  // Size is held to 1…400 and weight 600 or more counts as bold. The line height is rounded to at
  // least 1, the ascent lies within 0…height, and the descent is the rest. A line height of 19.6
  // with an ascender of 15.4 gives height 20, ascent 15, descent 5.
  f->font.pointSize = std::clamp(size, 1, 400);
  f->font.bold = weight >= 600;
  f->font.italic = italic == litehtml::fontStyleItalic;
  f->decoration = decoration;
  TextFontMetrics metrics = measurer_->metrics(f->font);
  f->height = std::max(1, int(std::lround(metrics.lineHeight)));
  f->ascent = std::clamp(int(std::lround(metrics.ascender)), 0, f->height);
  if (fm) {
    fm->ascent = f->ascent;
    fm->descent = f->height - f->ascent;
    fm->height = f->height;
    fm->x_height = std::max(1, int(std::lround(metrics.xHeight)));
    // Spaces are drawn only for decorated text.
    fm->draw_spaces = decoration != litehtml::font_decoration_none;
  }
  fonts_.push_back(std::move(f));
  // The new size is the new font's 1-based handle.
  return fonts_.size();
}

void DocumentContainer::delete_font(litehtml::uint_ptr) {
  // Fonts live as long as the page: handles stay valid for every element that holds one.
}

// Widths are cached per font under the raw text. At kMaxWidthsPerFont entries the whole cache is
// dropped rather than trimmed. The width is the rounded x of the last caret of the repaired text.
// A missing font or empty text measures 0.
int DocumentContainer::text_width(const char* text, litehtml::uint_ptr hFont) {
  Font* f = font(hFont);
  if (!f || !text || !*text) return 0;
  auto it = f->widths.find(text);
  if (it != f->widths.end()) return it->second;
  if (f->widths.size() >= kMaxWidthsPerFont) f->widths.clear();
  auto carets = measurer_->caretPositions(textscan::repaired(text), f->font);
  int width = carets.empty() ? 0 : int(std::lround(carets.back().second));
  f->widths.emplace(text, width);
  return width;
}

void DocumentContainer::draw_text(litehtml::uint_ptr hdc, const char* text,
                                  litehtml::uint_ptr hFont, litehtml::web_color color,
                                  const litehtml::position& pos) {
  Font* f = font(hFont);
  // Fully transparent text draws nothing, and it is not recorded either.
  if (!f || !text || !*text || color.alpha == 0) return;
  CGContext& context = contextOf(hdc);
  TextColor c{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
  std::string shown = textscan::repaired(text);
  cairo_t* cr = context.beginCairoDrawing(rectOf(pos));
  measurer_->drawAtPoint(cr, shown, f->font, CGPointMake(pos.x, pos.y), 0, kCTLineBreakByClipping,
                         &c);
  context.endCairoDrawing();
  // When the context is recording, the text is logged as well as drawn.
  if (context.isRecording()) {
    // As the platform's own text drawing records it: the text, its font and its colour.
    char style[128];
    std::snprintf(style, sizeof style, " %g%s rgba(%g %g %g %g)", double(f->font.pointSize),
                  f->font.bold ? " bold" : "", c.red, c.green, c.blue, c.alpha);
    context.record("drawText", rectOf(pos), "\"" + shown + "\" font=" + f->font.name + style);
  }
  // Decorations are 1-point bars in the text colour: underline one point below the ascent,
  // line-through at 65% of the ascent, overline at the top. With ascent 15 they sit at y+16,
  // y+9.75 and y.
  if (f->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough |
                       litehtml::font_decoration_overline)) {
    setFill(context, color);
    if (f->decoration & litehtml::font_decoration_underline)
      context.fillRect(CGRectMake(pos.x, pos.y + f->ascent + 1, pos.width, 1));
    if (f->decoration & litehtml::font_decoration_linethrough)
      context.fillRect(CGRectMake(pos.x, pos.y + f->ascent * 0.65, pos.width, 1));
    if (f->decoration & litehtml::font_decoration_overline)
      context.fillRect(CGRectMake(pos.x, pos.y, pos.width, 1));
  }
}

// 96 pixels to 72 points: 12pt gives 16px.
int DocumentContainer::pt_to_px(int pt) const {
  return int(std::lround(pt * 96.0 / 72.0));
}

int DocumentContainer::get_default_font_size() const {
  return environment_.defaultFontSize;
}

const char* DocumentContainer::get_default_font_name() const {
  return defaultFontName_.c_str();
}

// Only ASCII letters change; other bytes pass through. For capitalize, a letter is raised at the
// start and after each space: "hello world" becomes "Hello World".
void DocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  bool first = true;
  for (char& c : text) {
    bool upper = tt == litehtml::text_transform_uppercase ||
                 (tt == litehtml::text_transform_capitalize && first);
    if (upper && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (tt == litehtml::text_transform_lowercase && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    first = c == ' ';
  }
}

// ---- boxes

void DocumentContainer::draw_list_marker(litehtml::uint_ptr hdc,
                                         const litehtml::list_marker& marker) {
  CGContext& context = contextOf(hdc);
  CGRect box = rectOf(marker.pos);
  // A marker picture that has arrived replaces the drawn marker; until it arrives the marker type
  // is drawn instead.
  if (!marker.image.empty()) {
    if (auto image = picture(marker.image.c_str(), marker.baseurl)) {
      drawUpright(context, box, image);
      return;
    }
  }
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_disc:
      setFill(context, marker.color);
      context.fillEllipseInRect(box);
      return;
    case litehtml::list_style_type_circle:
      setStroke(context, marker.color);
      context.setLineWidth(1);
      context.strokeEllipseInRect(CGRectInset(box, 0.5, 0.5));
      return;
    case litehtml::list_style_type_square:
      setFill(context, marker.color);
      context.fillRect(box);
      return;
    // A numbered marker is right-aligned to the marker box. At x 10, width 30, a 12-wide "3."
    // starts at 28.
    default: {
      Font* f = font(marker.font);
      if (!f) return;
      std::string text = markerText(marker.marker_type, marker.index);
      int width = text_width(text.c_str(), marker.font);
      litehtml::position at(marker.pos.x + marker.pos.width - width, marker.pos.y, width,
                            f->height);
      // The text's bottom lines up with the box's bottom, lowered by half the descent (integer
      // division). A box at y 100, 20 tall, with font height 20 and ascent 15 gives 100+20−20+5/2
      // = 102.
      at.y = marker.pos.y + marker.pos.height - f->height + (f->height - f->ascent) / 2;
      draw_text(hdc, text.c_str(), marker.font, marker.color, at);
    }
  }
}

// Each resolved address is registered once, with no picture yet and in first-asked order, and the
// environment is told to fetch it. A source that fails to resolve is never asked for.
void DocumentContainer::load_image(const char* src, const char* baseurl, bool) {
  if (!src || !*src) return;
  std::string url = resolve(src, baseurl ? baseurl : "");
  if (url.empty() || pictures_.count(url)) return;
  pictures_.emplace(url, nullptr);
  pictureOrder_.push_back(url);
  if (environment_.wantsPicture) environment_.wantsPicture(url);
}

// A picture not yet arrived measures 0×0, so the page must be laid out again once it comes.
void DocumentContainer::get_image_size(const char* src, const char* baseurl, litehtml::size& sz) {
  auto image = picture(src, baseurl);
  sz.width = image ? int(image->width()) : 0;
  sz.height = image ? int(image->height()) : 0;
}

void DocumentContainer::fillRoundedRect(CGContext& context, const litehtml::position& box,
                                        const litehtml::border_radiuses& radii) {
  if (!hasRadius(radii)) {
    context.fillRect(rectOf(box));
    return;
  }
  addRoundedRect(context, rectOf(box), radii);
  context.fillPath();
}

void DocumentContainer::draw_background(litehtml::uint_ptr hdc,
                                        const litehtml::background_paint& bg) {
  CGContext& context = contextOf(hdc);
  // The colour is painted first, under any picture.
  if (bg.color.alpha > 0) {
    setFill(context, bg.color);
    fillRoundedRect(context, bg.clip_box, bg.border_radius);
  }
  if (bg.image.empty()) return;
  auto image = picture(bg.image.c_str(), bg.baseurl.c_str());
  int w = bg.image_size.width, h = bg.image_size.height;
  if (!image || w <= 0 || h <= 0) return;
  CGRect clip = rectOf(bg.clip_box);
  context.saveGState();
  if (hasRadius(bg.border_radius)) {
    addRoundedRect(context, clip, bg.border_radius);
    context.clip();
  } else {
    context.clipToRect(clip);
  }
  bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                 bg.repeat == litehtml::background_repeat_repeat_x;
  bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                 bg.repeat == litehtml::background_repeat_repeat_y;
  // Tiles from the picture's place outwards over the clip, at most a few thousand of them.
  auto first = [](int at, int size, CGFloat edge, bool repeat) {
    if (!repeat) return CGFloat(at);
    CGFloat steps = std::floor((edge - at) / size);
    return at + steps * size;
  };
  CGFloat x0 = first(bg.position_x, w, clip.origin.x, repeatX);
  CGFloat y0 = first(bg.position_y, h, clip.origin.y, repeatY);
  CGFloat xEnd = repeatX ? CGRectGetMaxX(clip) : x0 + 1;
  CGFloat yEnd = repeatY ? CGRectGetMaxY(clip) : y0 + 1;
  // At most 4096 tiles are drawn, however small the picture or large the clip.
  int tiles = 0;
  for (CGFloat y = y0; y < yEnd && tiles < 4096; y += h)
    for (CGFloat x = x0; x < xEnd && tiles < 4096; x += w, ++tiles)
      drawUpright(context, CGRectMake(x, y, w, h), image);
  context.restoreGState();
}

void DocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                     const litehtml::position& draw_pos, bool) {
  CGContext& context = contextOf(hdc);
  CGRect box = rectOf(draw_pos);
  auto drawn = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none &&
           b.style != litehtml::border_style_hidden && b.color.alpha > 0;
  };
  const auto& t = borders.top;
  // The rounded path is taken only when all four sides are drawn and share one width.
  bool uniform = drawn(t) && t.width == borders.left.width && t.width == borders.right.width &&
                 t.width == borders.bottom.width && drawn(borders.left) && drawn(borders.right) &&
                 drawn(borders.bottom);
  if (uniform && hasRadius(borders.radius)) {
    setStroke(context, t.color);
    context.setLineWidth(t.width);
    // The stroke is centred on a box inset by half the width, so the whole border lies inside the
    // box.
    addRoundedRect(context, CGRectInset(box, t.width / 2.0, t.width / 2.0), borders.radius);
    context.strokePath();
    return;
  }
  // Dotted and dashed sides are stroked along their middle line: dotted with dash and gap equal to
  // the width, dashed with three times the width. The dash is cleared afterwards. Every other
  // visible style paints a solid band.
  auto side = [&](const litehtml::border& b, CGRect r, CGPoint from, CGPoint to) {
    if (!drawn(b)) return;
    if (b.style == litehtml::border_style_dashed || b.style == litehtml::border_style_dotted) {
      setStroke(context, b.color);
      context.setLineWidth(b.width);
      CGFloat dash = b.style == litehtml::border_style_dotted ? b.width : b.width * 3;
      context.setLineDash(0, {dash, dash});
      context.strokeLineSegments({from, to});
      context.setLineDash(0, {});
      return;
    }
    setFill(context, b.color);
    context.fillRect(r);
  };
  CGFloat x0 = box.origin.x, y0 = box.origin.y;
  CGFloat x1 = CGRectGetMaxX(box), y1 = CGRectGetMaxY(box);
  const auto &l = borders.left, &r = borders.right, &b = borders.bottom;
  // The bands overlap at the corners, and left and right are drawn last, so their colours win
  // there.
  side(t, CGRectMake(x0, y0, box.size.width, t.width), CGPointMake(x0, y0 + t.width / 2.0),
       CGPointMake(x1, y0 + t.width / 2.0));
  side(b, CGRectMake(x0, y1 - b.width, box.size.width, b.width),
       CGPointMake(x0, y1 - b.width / 2.0), CGPointMake(x1, y1 - b.width / 2.0));
  side(l, CGRectMake(x0, y0, l.width, box.size.height), CGPointMake(x0 + l.width / 2.0, y0),
       CGPointMake(x0 + l.width / 2.0, y1));
  side(r, CGRectMake(x1 - r.width, y0, r.width, box.size.height),
       CGPointMake(x1 - r.width / 2.0, y0), CGPointMake(x1 - r.width / 2.0, y1));
}

// Only the rectangle clips; radii are ignored. Outside beginDrawing/endDrawing nothing is clipped.
// Each clip is counted so it can be undone.
void DocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                                 bool, bool) {
  if (!clipContext_) return;
  clipContext_->saveGState();
  clipContext_->clipToRect(rectOf(pos));
  ++clips_;
}

void DocumentContainer::del_clip() {
  // A del_clip with no open clip is ignored.
  if (!clipContext_ || clips_ == 0) return;
  clipContext_->restoreGState();
  --clips_;
}

void DocumentContainer::beginDrawing(CGContext* context) {
  clipContext_ = context;
  clips_ = 0;
}

void DocumentContainer::endDrawing() {
  while (clips_ > 0) del_clip();
  clipContext_ = nullptr;
}

// ---- the page around the boxes

void DocumentContainer::set_caption(const char* caption) {
  caption_ = caption ? caption : "";
}

void DocumentContainer::set_base_url(const char* base_url) {
  // An empty or unresolvable base keeps the current one; a relative one resolves against it.
  if (!base_url || !*base_url) return;
  std::string resolved = resolve(base_url);
  if (!resolved.empty()) baseURL_ = resolved;
}

void DocumentContainer::link(const std::shared_ptr<litehtml::document>&,
                             const litehtml::element::ptr&) {}

void DocumentContainer::on_anchor_click(const char*, const litehtml::element::ptr&) {
  // Taps are hit-tested by the web view, which offers the link to its delegate.
}

void DocumentContainer::set_cursor(const char*) {}

void DocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                                   litehtml::tstring& baseurl) {
  // The engine hands `@import "x.css"` over with its quotes.
  std::string_view written = url;
  // One pair of matching quotes is stripped: "\"x.css\"" becomes x.css.
  if (written.size() >= 2 && (written.front() == '"' || written.front() == '\'') &&
      written.back() == written.front())
    written = written.substr(1, written.size() - 2);
  std::string address = resolve(written, baseurl);
  // The sheet that imports this one: its address, "" for the page (a link or a style element).
  std::string importer = baseurl;
  // The text is cleared first, so a refused or missing import adds nothing to the sheet.
  text.clear();
  if (address.empty() || ++imports_ > WebPage::kMaxImports) return;
  // Imports are read depth first, so the chain of the importing sheet is the one under way.
  size_t depth = 1;
  // Walks up the importers' chain and refuses the import on a cycle or past kMaxImportDepth. If
  // a.css imports b.css and b.css imports a.css, the walk goes b, then a, matches the address, and
  // stops.
  for (std::string at = importer; !at.empty(); ++depth) {
    if (at == address || depth >= WebPage::kMaxImportDepth) return;
    auto up = importedBy_.find(at);
    if (up == importedBy_.end()) break;
    at = up->second;
  }
  importedBy_[address] = importer;
  // Imports inside this sheet resolve against the sheet's own address.
  baseurl = address;
  std::optional<std::string> sheet;
  // The sheet is read at once from the environment. An absent one is listed once in
  // missingSheets_.
  if (environment_.styleSheet) sheet = environment_.styleSheet(address);
  if (sheet) {
    text = textscan::repaired(*sheet);
  } else if (std::find(missingSheets_.begin(), missingSheets_.end(), address) ==
             missingSheets_.end()) {
    missingSheets_.push_back(address);
  }
}

// Each round gets a fresh deadline and step count. A step overrun is cleared so work can go on;
// any other overrun stays.
void DocumentContainer::beginWork(const WebPage::Budget& budget) {
  budget_ = budget;
  stop_ = budget_.stop.get();
  deadline_ = std::chrono::steady_clock::now() + budget_.time;
  steps_ = 0;
  if (overrun_ == Overrun::Steps) overrun_ = Overrun::None;
}

// Nodes add up across rounds, since beginWork does not reset them. The limit is the smaller of the
// budget and kMaxNodes, and only the first overrun is kept. The count is also spent as steps.
bool DocumentContainer::addNodes(size_t count) {
  nodes_ += count;
  if (nodes_ > std::min(budget_.nodes, WebPage::kMaxNodes) && overrun_ == Overrun::None)
    overrun_ = Overrun::Nodes;
  return spend(count);
}

// The client area and the media features both report the viewport, the device size included.
void DocumentContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, int(viewport_.width), int(viewport_.height));
}

void DocumentContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = int(viewport_.width);
  media.height = int(viewport_.height);
  media.device_width = int(viewport_.width);
  media.device_height = int(viewport_.height);
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 192;
}

void DocumentContainer::get_language(litehtml::tstring& language,
                                     litehtml::tstring& culture) const {
  language = "zh";
  culture = "CN";
}

}  // namespace webcore
