/*
 * Gradients are built as lists of RGBA stops sorted by location, either from a flat array of
 * colour components or from colour objects. Both factories clamp components and locations into 0
 * ... 1, and they space the stops evenly when locations are missing. The constructor then orders
 * the stops so that later drawing can walk them from start to end.
 */
#include "CoreGraphics/CGGradient.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN becomes 0, and every other value is clamped: 1.5 becomes 1 and -0.2 becomes 0.
CGFloat clampUnit(CGFloat v) {
  return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

// A given location is clamped. A missing one spaces the stops evenly: with count 3, stop 1 sits at
// 0.5 and stop 2 at 2/2 = 1. A lone stop sits at 0.
CGFloat locationAt(const std::vector<CGFloat>& locations, size_t i, size_t count) {
  if (i < locations.size()) return clampUnit(locations[i]);
  return count > 1 ? CGFloat(i) / CGFloat(count - 1) : 0;
}

}  // namespace

// The sort is stable, so stops with equal locations keep the order they were passed in, for
// example two stops at 0.5 that make a hard edge.
CGGradient::CGGradient(std::vector<Stop> stops) : stops_(std::move(stops)) {
  std::stable_sort(stops_.begin(), stops_.end(),
                   [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

CGGradientRef CGGradient::createWithColorComponents(const CGColorSpaceRef& space,
                                                    const std::vector<CGFloat>& components,
                                                    const std::vector<CGFloat>& locations,
                                                    size_t count) {
  if (!space || count == 0) return nullptr;
  size_t n = space->numberOfComponents();
  // Each stop takes the space's n components plus one alpha, so two stops in an RGB space (n = 3)
  // need at least 8 values.
  if (n == 0 || components.size() < count * (n + 1)) return nullptr;
  std::vector<Stop> stops;
  for (size_t i = 0; i < count; ++i) {
    const CGFloat* c = &components[i * (n + 1)];
    // A one-component space is grey: its value fills red, green and blue. Any other space has its
    // first four values read as red, green, blue and alpha.
    CGRGBA rgba = n == 1
                      ? CGRGBA{clampUnit(c[0]), clampUnit(c[0]), clampUnit(c[0]), clampUnit(c[1])}
                      : CGRGBA{clampUnit(c[0]), clampUnit(c[1]), clampUnit(c[2]), clampUnit(c[3])};
    stops.push_back({locationAt(locations, i, count), rgba});
  }
  return std::make_shared<CGGradient>(std::move(stops));
}

CGGradientRef CGGradient::createWithColors(const CGColorSpaceRef&,
                                           const std::vector<CGColorRef>& colors,
                                           const std::vector<CGFloat>& locations) {
  std::vector<CGColorRef> usable;
  std::vector<CGFloat> usableLocations;
  for (size_t i = 0; i < colors.size(); ++i) {
    // Null and pattern colours are skipped, and their locations are dropped along with them.
    if (!colors[i] || colors[i]->isPattern()) continue;
    usable.push_back(colors[i]);
    if (i < locations.size()) usableLocations.push_back(locations[i]);
  }
  if (usable.empty()) return nullptr;
  // When some kept colour has no location, all locations are discarded and the stops are spaced
  // evenly, so a location never pairs with the wrong colour.
  if (usableLocations.size() != usable.size()) usableLocations.clear();
  std::vector<Stop> stops;
  for (size_t i = 0; i < usable.size(); ++i)
    stops.push_back({locationAt(usableLocations, i, usable.size()), usable[i]->rgba()});
  return std::make_shared<CGGradient>(std::move(stops));
}
