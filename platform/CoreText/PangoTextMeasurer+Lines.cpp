// The lines shaped lately, kept for the next measuring or drawing of the same text, and texts
// found within them (the parts of a paragraph measured or drawn after the whole).
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "CoreText/PangoTextMeasurerInternal.h"

// Keeps recently shaped lines in a store bounded both by entry count and by an estimate of bytes
// held. It also finds a text inside a longer stored line, so that the text's carets or glyphs can
// be taken from that line instead of shaping it again. Entries live in recent, most recent first,
// and shaped maps each key of size, bold, italic and text to the entry's place in that list; the
// two must always change together, as letGoOfLeastRecent does. shapedEntry returns the entry for a
// text, and counted charges the entry's bytes after any growth. within remembers its last hit in
// lastWhole, which eviction clears when that line goes.
PangoTextMeasurer::Impl::Shaped& PangoTextMeasurer::Impl::shapedEntry(std::string_view text,
                                                                      const TextFont& font) {
  auto [size, bold, italic] = fontKey(font);
  if (auto it = shaped.find(std::make_tuple(size, bold, italic, text)); it != shaped.end()) {
    // A hit moves the list node to the front without copying it, so references to the entry stay
    // valid.
    recent.splice(recent.begin(), recent, it->second);
    return *it->second;
  }
  while (recent.size() >= kShapedCapacity) letGoOfLeastRecent();
  Shaped& entry = recent.emplace_front(std::make_tuple(size, bold, italic, std::string(text)));
  shaped.emplace(entry.key, recent.begin());
  // Italic text always gets a layout; other text gets one when neither shapeEdited nor shapeRuns
  // can shape it. shapeRuns refuses control characters, line and paragraph separators, and text
  // that is not wholly left to right.
  if (italic || (!shapeEdited(text, font, entry) &&
                 !shapeRuns(text, font, entry.runs, &entry.cursorPositions, &entry.scripts))) {
    entry.layout = pango_layout_new(context);
    pango_layout_set_font_description(entry.layout, description(font));
    pango_layout_set_text(entry.layout, text.empty() ? "" : text.data(), int(text.size()));
  }
  // A layout entry has no runs, so this sum adds nothing for it.
  for (const PangoGlyphItem& run : entry.runs)
    entry.advance += pango_glyph_string_get_width(run.glyphs);
  if (entry.oneLine) entry.end = fromPango(entry.advance);
  // The entry is charged only after shaping, when its runs or layout are known; this may evict
  // older entries but not this one, which sits at the front.
  counted(entry);
  return entry;
}

// Estimates rather than measures: twice the text, a fixed 256, one byte per eight cursor flags and
// the unit carets. Each run adds its structs, 96 more, and each glyph's info and cluster offset,
// and a layout adds 32 bytes per text byte. A 10-byte text held as a layout with nothing else
// comes to 20 + 256 + 320 = 596.
size_t PangoTextMeasurer::Impl::heldBytes(const Shaped& entry) {
  const size_t text = std::get<3>(entry.key).size();
  size_t bytes = 2 * text + 256 + entry.cursorPositions.size() / 8 +
                 entry.units.capacity() * sizeof(UnitCaret);
  for (const PangoGlyphItem& run : entry.runs)
    bytes += sizeof(PangoGlyphItem) + sizeof(PangoItem) + sizeof(PangoGlyphString) + 96 +
             size_t(run.glyphs->num_glyphs) * (sizeof(PangoGlyphInfo) + sizeof(int));
  if (entry.layout) bytes += 32 * text;
  return bytes;
}

// Replaces the entry's previous charge with its new one, so it can be called again after the entry
// grows, as carets does once unit carets are added. Eviction stops at one entry, so a single line
// larger than kShapedBytes is still kept.
void PangoTextMeasurer::Impl::counted(Shaped& entry) {
  const size_t bytes = heldBytes(entry);
  shapedBytes = shapedBytes - entry.bytes + bytes;
  entry.bytes = bytes;
  while (recent.size() > 1 && shapedBytes > kShapedBytes) letGoOfLeastRecent();
}

// lastWhole is cleared first so it never points at a freed node, and the map entry is erased
// before the node is popped because the erase reads the key stored in that node.
void PangoTextMeasurer::Impl::letGoOfLeastRecent() {
  if (lastWhole == &recent.back()) lastWhole = nullptr;
  shapedBytes -= recent.back().bytes;
  shaped.erase(recent.back().key);
  recent.pop_back();
}

// Returns the stored whole and the byte where text lies in it, or an empty Within when text is
// empty or italic, or no suitable line holds it.
PangoTextMeasurer::Impl::Within PangoTextMeasurer::Impl::within(std::string_view text,
                                                                const TextFont& font,
                                                                bool measured) {
  const auto key = fontKey(font);
  const CGFloat size = std::get<0>(key);
  const bool bold = std::get<1>(key), italic = std::get<2>(key);
  if (text.empty() || italic) return {};
  // The text within this line, if it lies in it: its place, or npos.
  auto place = [&](Shaped& line) {
    const auto& [s, b, i, whole] = line.key;
    if (s != size || b != bold || i || whole.size() <= text.size()) return std::string::npos;
    // Carets need a line measured as one line; drawing needs runs, since a layout's glyphs are not
    // cut here.
    if (measured ? !line.oneLine : (line.layout != nullptr)) return std::string::npos;
    return whole.find(text);
  };
  auto cutsAlone = [&](const Shaped& line, size_t at) {
    const std::string& whole = std::get<3>(line.key);
    return isolatedCut(whole, at) && isolatedCut(whole, at + text.size());
  };
  auto found = [&](Shaped& line, size_t at) {
    lastWhole = &line;
    return Within{&line, at};
  };
  // The last whole found is tried first. Next comes the smallest stored key above text's own,
  // which is a same-font line beginning with text whenever one is stored.
  if (lastWhole)
    if (const size_t at = place(*lastWhole); at != std::string::npos && cutsAlone(*lastWhole, at))
      return found(*lastWhole, at);
  if (auto it = shaped.upper_bound(std::make_tuple(size, bold, italic, text));
      it != shaped.end() && std::get<3>(it->first).compare(0, text.size(), text) == 0)
    if (place(*it->second) == 0 && cutsAlone(*it->second, 0)) return found(*it->second, 0);
  // At most kWithinLookback of the most recent lines are scanned, and the first one holding text
  // decides: if text's ends there are not isolated cuts, the search gives up rather than looking
  // further.
  size_t looked = 0;
  for (auto it = recent.begin(); it != recent.end() && looked < kWithinLookback; ++it, ++looked) {
    const size_t at = place(*it);
    if (at == std::string::npos) continue;
    if (!cutsAlone(*it, at)) return {};
    return found(*it, at);
  }
  return {};
}

// Both ends of text must fall exactly on unit carets of the whole, and only carets computes those,
// so a whole whose units are still empty never answers. With text at byte 3 and carets at bytes 3,
// 4 and 5 sitting at 30, 38 and 45, out gets bytes 0 and 1 at fromPango(0) and fromPango(8), then
// byte 2 at fromPango(15).
bool PangoTextMeasurer::Impl::caretsWithin(std::string_view text, const TextFont& font,
                                           std::vector<Caret>& out) {
  const Within found = within(text, font, true);
  if (!found.whole) return false;
  const std::vector<UnitCaret>& units = found.whole->units;
  auto byByte = [](const UnitCaret& c, size_t byte) { return c.byte < byte; };
  auto first = std::lower_bound(units.begin(), units.end(), found.at, byByte);
  auto last = std::lower_bound(first, units.end(), found.at + text.size(), byByte);
  if (first == units.end() || first->byte != found.at || last == units.end() ||
      last->byte != found.at + text.size())
    return false;
  for (auto c = first; c != last; ++c)
    out.push_back({c->byte - found.at, fromPango(c->x - first->x), c == first || c->cuttable});
  out.push_back({text.size(), fromPango(last->x - first->x), true});
  return true;
}

// Draws text from the stored runs of a longer line, cutting each overlapping run to text's bytes;
// before carries the width already drawn, so each piece lands after the last.
bool PangoTextMeasurer::Impl::drawWithin(cairo_t* cr, std::string_view text, const TextFont& font,
                                         CGFloat x, CGFloat baseline) {
  const Within found = within(text, font, false);
  if (!found.whole) return false;
  const std::string& whole = std::get<3>(found.whole->key);
  const size_t from = found.at, to = found.at + text.size();
  int before = 0;
  for (const PangoGlyphItem& run : found.whole->runs) {
    const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
    if (end <= from || start >= to) continue;
    // Copied so the stored run stays whole, since the split calls below change their argument.
    PangoGlyphItem* piece = pango_glyph_item_copy(const_cast<PangoGlyphItem*>(&run));
    // pango_glyph_item_split returns the part before the index and leaves the rest in piece, and
    // the part before from is dropped. For a run over bytes 0 to 10 and text over 3 to 7, this
    // drops 0 to 3 and leaves piece at 3 to 10.
    if (start < from)
      pango_glyph_item_free(pango_glyph_item_split(piece, whole.c_str(), int(from - start)));
    // The index is measured from piece's offset, which the first split moved; in the same example
    // the split is at 4, keeping 3 to 7 and freeing 7 to 10.
    if (end > to) {
      PangoGlyphItem* head =
          pango_glyph_item_split(piece, whole.c_str(), int(to - size_t(piece->item->offset)));
      pango_glyph_item_free(piece);
      piece = head;
    }
    showRun(cr, whole.c_str(), piece, x, baseline, before);
    before += pango_glyph_string_get_width(piece->glyphs);
    pango_glyph_item_free(piece);
  }
  return true;
}
