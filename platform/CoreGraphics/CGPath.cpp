/*
 * Records a path as a list of elements whose points are already mapped through the caller's
 * optional transform, and answers questions about it: the current point, its bounds, a flattened
 * form and hit tests. Every builder appends through add, while subpathStart_ and open_ track the
 * subpath being drawn. A line or curve added with no open subpath first gets a MoveToPoint, at the
 * pen after a close or at its own first point on an empty path. Arcs, ellipses and rounded
 * rectangles become cubic curves of at most a quarter turn through appendArcCurves, which expects
 * the pen already at the arc's start. The measuring methods walk the elements in order, carrying
 * the pen from each element's last point.
 */
#include "CoreGraphics/CGPath.h"

#include <algorithm>
#include <cmath>

namespace {

// A null transform leaves the point as given, so every builder accepts nullptr for no transform.
CGPoint mapped(const CGAffineTransform* t, CGFloat x, CGFloat y) {
  if (!t) return {x, y};
  return CGPointApplyAffineTransform({x, y}, *t);
}

CGPoint lerp(CGPoint a, CGPoint b, CGFloat u) {
  return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

// Cubic Bézier in Bernstein form: u = 0 gives p0 and u = 1 gives p3.
CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, CGFloat u) {
  CGFloat v = 1 - u;
  CGFloat a = v * v * v, b = 3 * v * v * u, c = 3 * v * u * u, d = u * u * u;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The parameters in (0, 1) where one coordinate of a cubic has a turning point.
void cubicExtrema(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, std::vector<CGFloat>& out) {
  // Derivative / 3: a u² + b u + c.
  CGFloat a = -p0 + 3 * p1 - 3 * p2 + p3;
  CGFloat b = 2 * (p0 - 2 * p1 + p2);
  CGFloat c = p1 - p0;
  auto keep = [&](CGFloat u) {
    if (u > 0 && u < 1) out.push_back(u);
  };
  // When a is near zero the derivative is linear, b u + c, with its one root at -c / b; if b is
  // also near zero this coordinate has no turning point.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  CGFloat disc = b * b - 4 * a * c;
  // A negative discriminant means the derivative never changes sign, so only the curve's ends
  // bound this coordinate.
  if (disc < 0) return;
  CGFloat s = std::sqrt(disc);
  keep((-b + s) / (2 * a));
  keep((-b - s) / (2 * a));
}

// The first point starts a zero-size box at itself, and any records that it exists, so the
// CGRectNull the callers start from is never unioned.
void extend(CGRect& box, bool& any, CGPoint p) {
  if (!any) {
    box = {p, {0, 0}};
    any = true;
    return;
  }
  box = CGRectUnion(box, {p, {0, 0}});
}

}  // namespace

// The pen is the last point of the last element; after a CloseSubpath it is back at the subpath's
// first point. An empty path has none.
std::optional<CGPoint> CGPath::currentPoint() const {
  if (elements_.empty()) return std::nullopt;
  const CGPathElement& e = elements_.back();
  switch (e.type) {
    case CGPathElementType::MoveToPoint:
    case CGPathElementType::AddLineToPoint:
      return e.points[0];
    case CGPathElementType::AddQuadCurveToPoint:
      return e.points[1];
    case CGPathElementType::AddCurveToPoint:
      return e.points[2];
    case CGPathElementType::CloseSubpath:
      return subpathStart_;
  }
  return std::nullopt;
}

void CGPath::apply(const std::function<void(const CGPathElement&)>& f) const {
  for (const auto& e : elements_) f(e);
}

// Copies up to three points into the element's fixed array; slots not given keep the value the
// empty initializer gives them, which matters because operator== compares all three.
void CGPath::add(CGPathElementType type, std::initializer_list<CGPoint> points) {
  CGPathElement e{type, {}};
  size_t i = 0;
  for (const CGPoint& p : points) e.points[i++] = p;
  elements_.push_back(e);
}

void CGPath::moveToPoint(const CGAffineTransform* t, CGFloat x, CGFloat y) {
  CGPoint p = mapped(t, x, y);
  add(CGPathElementType::MoveToPoint, {p});
  // The start is stored mapped, as the elements are, so a later close returns the pen to the very
  // point the MoveToPoint holds.
  subpathStart_ = p;
  open_ = true;
}

void CGPath::openSubpath(const CGAffineTransform* t, CGFloat x, CGFloat y) {
  // Nothing is added while a subpath is open. On an empty path the subpath starts at (x, y), the
  // first point of the segment being added; otherwise the new MoveToPoint repeats the pen.
  if (open_) return;
  auto cp = currentPoint();
  if (!cp) {
    moveToPoint(t, x, y);
    return;
  }
  // After a close a new subpath starts where the pen is.
  add(CGPathElementType::MoveToPoint, {*cp});
  subpathStart_ = *cp;
  open_ = true;
}

void CGPath::addLineToPoint(const CGAffineTransform* t, CGFloat x, CGFloat y) {
  // Emptiness must be read before openSubpath adds a MoveToPoint. On an empty path the line only
  // places the pen: addLineToPoint(nullptr, 5, 5) leaves one MoveToPoint at (5, 5) and no line.
  bool empty = !open_ && !currentPoint();
  openSubpath(t, x, y);
  if (!empty) add(CGPathElementType::AddLineToPoint, {mapped(t, x, y)});
}

void CGPath::addQuadCurveToPoint(const CGAffineTransform* t, CGFloat cpx, CGFloat cpy, CGFloat x,
                                 CGFloat y) {
  // On an empty path the subpath starts at the control point, so the curve begins there.
  openSubpath(t, cpx, cpy);
  add(CGPathElementType::AddQuadCurveToPoint, {mapped(t, cpx, cpy), mapped(t, x, y)});
}

void CGPath::addCurveToPoint(const CGAffineTransform* t, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                             CGFloat cp2y, CGFloat x, CGFloat y) {
  openSubpath(t, cp1x, cp1y);
  add(CGPathElementType::AddCurveToPoint,
      {mapped(t, cp1x, cp1y), mapped(t, cp2x, cp2y), mapped(t, x, y)});
}

void CGPath::closeSubpath() {
  // Without an open subpath nothing is added, so a second close in a row is dropped.
  if (!open_) return;
  add(CGPathElementType::CloseSubpath, {});
  open_ = false;
}

void CGPath::addRect(const CGAffineTransform* t, CGRect rect) {
  // Standardizing makes a negative width or height positive, so the corners always run (x0, y0),
  // (x1, y0), (x1, y1), (x0, y1) from the lesser corner.
  CGRect r = CGRectStandardize(rect);
  CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
  // A path of one rectangle (a fill's) is made in one allocation rather than four.
  if (elements_.empty()) elements_.reserve(5);
  moveToPoint(t, x0, y0);
  addLineToPoint(t, x1, y0);
  addLineToPoint(t, x1, y1);
  addLineToPoint(t, x0, y1);
  closeSubpath();
}

void CGPath::addRects(const CGAffineTransform* t, const std::vector<CGRect>& rects) {
  if (elements_.empty()) elements_.reserve(5 * rects.size());
  for (const CGRect& r : rects) addRect(t, r);
}

void CGPath::addLines(const CGAffineTransform* t, const std::vector<CGPoint>& points) {
  // The first point starts a new subpath even when one is open; an empty list adds nothing.
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      moveToPoint(t, points[i].x, points[i].y);
    } else {
      addLineToPoint(t, points[i].x, points[i].y);
    }
  }
}

void CGPath::appendArcCurves(const CGAffineTransform* t, CGFloat cx, CGFloat cy, CGFloat rx,
                             CGFloat ry, CGFloat start, CGFloat sweep) {
  // Only curves are appended, starting wherever the pen is, so callers first move or line to the
  // point at angle start; a zero sweep adds nothing.
  if (sweep == 0) return;
  // One curve per quarter turn or part of one; the 1e-9 keeps an exact quarter turn from rounding
  // up to two. A full turn, 2π, gives n = 4 and step = π/2.
  int n = std::max(1, int(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
  CGFloat step = sweep / n;
  // k scales the unit tangent at each end to place the control points; for a quarter turn k = 4/3
  // · tan(π/8) ≈ 0.5523.
  CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
  CGFloat a = start;
  for (int i = 0; i < n; ++i) {
    // The last piece ends at start + sweep itself rather than at the summed steps, so rounding in
    // a + step cannot leave the arc short or long.
    CGFloat b = (i == n - 1) ? start + sweep : a + step;
    CGFloat ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Control points lie along the tangents (−sin, cos) at both ends, pointed into the piece, then
    // scaled by rx and ry so the same curves trace an ellipse.
    add(CGPathElementType::AddCurveToPoint,
        {mapped(t, cx + rx * (ca - k * sa), cy + ry * (sa + k * ca)),
         mapped(t, cx + rx * (cb + k * sb), cy + ry * (sb - k * cb)),
         mapped(t, cx + rx * cb, cy + ry * sb)});
    a = b;
  }
}

void CGPath::addEllipseInRect(const CGAffineTransform* t, CGRect rect) {
  CGRect r = CGRectStandardize(rect);
  CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
  CGFloat cx = r.origin.x + rx, cy = r.origin.y + ry;
  // Starts at angle 0, the rightmost point, and turns a full circle toward positive angles as four
  // curves.
  moveToPoint(t, cx + rx, cy);
  appendArcCurves(t, cx, cy, rx, ry, 0, 2 * M_PI);
  closeSubpath();
}

void CGPath::addArc(const CGAffineTransform* t, CGFloat x, CGFloat y, CGFloat radius,
                    CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  CGFloat sweep;
  const CGFloat full = 2 * M_PI;
  // Clockwise is taken as a negative sweep, counterclockwise as a positive one, and a sweep of the
  // wrong sign is wrapped the other way round. From 0 to π/2 clockwise gives π/2 − 2π = −3π/2.
  // When end − start is an exact multiple of 2π the fmod is 0, which would give a full turn, so
  // the sweep is set to 0 instead. A sweep past a full turn in the asked direction is cut to one
  // turn.
  if (clockwise) {
    sweep = endAngle - startAngle;  // wanted: negative
    if (sweep <= -full) {
      sweep = -full;
    } else if (sweep > 0) {
      sweep = std::fmod(sweep, full) - full;
      if (sweep == -full && std::fmod(endAngle - startAngle, full) == 0) sweep = 0;
    }
  } else {
    sweep = endAngle - startAngle;
    if (sweep >= full) {
      sweep = full;
    } else if (sweep < 0) {
      sweep = std::fmod(sweep, full) + full;
      if (sweep == full && std::fmod(endAngle - startAngle, full) == 0) sweep = 0;
    }
  }
  addRelativeArc(t, x, y, radius, startAngle, sweep);
}

void CGPath::addRelativeArc(const CGAffineTransform* t, CGFloat x, CGFloat y, CGFloat radius,
                            CGFloat startAngle, CGFloat delta) {
  // (sx, sy) is the arc's start on the circle. When a pen exists, even after a close, a line joins
  // it to the arc; only on an empty path does the arc start with a move.
  CGFloat sx = x + radius * std::cos(startAngle), sy = y + radius * std::sin(startAngle);
  if (open_ || currentPoint()) {
    addLineToPoint(t, sx, sy);
  } else {
    moveToPoint(t, sx, sy);
  }
  appendArcCurves(t, x, y, radius, radius, startAngle, delta);
}

void CGPath::addArcToPoint(const CGAffineTransform* t, CGFloat x1, CGFloat y1, CGFloat x2,
                           CGFloat y2, CGFloat radius) {
  // The current point is kept in path space; work in user space by mapping it back.
  auto cp = currentPoint();
  // With no pen, the call only moves to the corner (x1, y1).
  if (!cp) {
    moveToPoint(t, x1, y1);
    return;
  }
  CGPoint p0 = *cp;
  if (t) p0 = CGPointApplyAffineTransform(p0, CGAffineTransformInvert(*t));
  // u points from the corner back to the pen, and v from the corner on to (x2, y2).
  CGFloat ux = p0.x - x1, uy = p0.y - y1, vx = x2 - x1, vy = y2 - y1;
  CGFloat lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  CGFloat cross = ux * vy - uy * vx;
  // A nonpositive radius, a corner that coincides with either neighbour, or three points on one
  // line leave no arc to fit, so only the line to the corner is drawn.
  if (radius <= 0 || lu == 0 || lv == 0 || std::fabs(cross) < 1e-12 * lu * lv) {
    addLineToPoint(t, x1, y1);
    return;
  }
  ux /= lu;
  uy /= lu;
  vx /= lv;
  vy /= lv;
  CGFloat cosTheta = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
  CGFloat theta = std::acos(cosTheta);  // the corner's angle
  // The circle touches both legs at d = r / tan(θ/2) from the corner, and its centre lies on the
  // bisector at h = r / sin(θ/2). Pen (0, 0), corner (10, 0), (x2, y2) = (10, 10) and r = 2 give θ
  // = π/2, d = 2, tangent points (8, 0) and (10, 2), and centre (8, 2).
  CGFloat d = radius / std::tan(theta / 2);
  CGFloat t1x = x1 + ux * d, t1y = y1 + uy * d;
  CGFloat t2x = x1 + vx * d, t2y = y1 + vy * d;
  CGFloat bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
  CGFloat h = radius / std::sin(theta / 2);
  CGFloat cx = x1 + bx / lb * h, cy = y1 + by / lb * h;
  CGFloat a0 = std::atan2(t1y - cy, t1x - cx), a1 = std::atan2(t2y - cy, t2x - cx);
  // In that example a0 = −π/2 and a1 = 0, so the sweep is π/2; wrapping into [−π, π] makes the arc
  // take the short way, inside the corner.
  CGFloat sweep = a1 - a0;
  while (sweep > M_PI) sweep -= 2 * M_PI;
  while (sweep < -M_PI) sweep += 2 * M_PI;
  // The pen ends at the second tangent point, not at (x2, y2).
  addLineToPoint(t, t1x, t1y);
  appendArcCurves(t, cx, cy, radius, radius, a0, sweep);
}

void CGPath::addRoundedRect(const CGAffineTransform* t, CGRect rect, CGFloat cw, CGFloat ch) {
  CGRect r = CGRectStandardize(rect);
  // Corner sizes are cut to half the side, so opposite corners at most meet; a nonpositive size on
  // either axis gives a plain rectangle.
  cw = std::min(cw, r.size.width / 2);
  ch = std::min(ch, r.size.height / 2);
  if (cw <= 0 || ch <= 0) {
    addRect(t, r);
    return;
  }
  CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = CGRectGetMaxX(r), y1 = CGRectGetMaxY(r);
  // Goes along the top edge, then round the corner at (x1, y0), down the right edge and so on;
  // each corner turns a quarter from where the previous edge ended, at angles −π/2, 0, π/2 and π.
  moveToPoint(t, x0 + cw, y0);
  addLineToPoint(t, x1 - cw, y0);
  appendArcCurves(t, x1 - cw, y0 + ch, cw, ch, -M_PI / 2, M_PI / 2);
  addLineToPoint(t, x1, y1 - ch);
  appendArcCurves(t, x1 - cw, y1 - ch, cw, ch, 0, M_PI / 2);
  addLineToPoint(t, x0 + cw, y1);
  appendArcCurves(t, x0 + cw, y1 - ch, cw, ch, M_PI / 2, M_PI / 2);
  addLineToPoint(t, x0, y0 + ch);
  appendArcCurves(t, x0 + cw, y0 + ch, cw, ch, M_PI, M_PI / 2);
  closeSubpath();
}

void CGPath::addPath(const CGAffineTransform* t, const CGPath& other) {
  // Points from the other path are copied already mapped and transformed here only by t; all three
  // slots are transformed, the unused ones too.
  for (const CGPathElement& e : other.elements_) {
    CGPathElement c = e;
    if (t)
      for (CGPoint& p : c.points) p = CGPointApplyAffineTransform(p, *t);
    elements_.push_back(c);
    // The subpath state follows the copied elements, so afterwards this path's subpath start and
    // open state are those the other path left.
    if (c.type == CGPathElementType::MoveToPoint) {
      subpathStart_ = c.points[0];
      open_ = true;
    } else if (c.type == CGPathElementType::CloseSubpath) {
      open_ = false;
    }
  }
}

CGRect CGPath::boundingBox() const {
  CGRect box = CGRectNull;
  bool any = false;
  for (const CGPathElement& e : elements_) {
    // Counts the points each element holds. Control points are included, so this box encloses the
    // curves' hulls and can exceed pathBoundingBox; an empty path gives CGRectNull.
    int n = e.type == CGPathElementType::AddCurveToPoint       ? 3
            : e.type == CGPathElementType::AddQuadCurveToPoint ? 2
            : e.type == CGPathElementType::CloseSubpath        ? 0
                                                               : 1;
    for (int i = 0; i < n; ++i) extend(box, any, e.points[i]);
  }
  return box;
}

CGRect CGPath::pathBoundingBox() const {
  CGRect box = CGRectNull;
  bool any = false;
  // pen carries the last end point, which is the next curve's first point; a CloseSubpath does not
  // move it.
  CGPoint pen{};
  for (const CGPathElement& e : elements_) {
    switch (e.type) {
      case CGPathElementType::MoveToPoint:
      case CGPathElementType::AddLineToPoint:
        extend(box, any, e.points[0]);
        pen = e.points[0];
        break;
      case CGPathElementType::AddQuadCurveToPoint: {
        // Raised to a cubic for the extrema.
        CGPoint c1 = lerp(pen, e.points[0], 2.0 / 3), c2 = lerp(e.points[1], e.points[0], 2.0 / 3);
        std::vector<CGFloat> us;
        cubicExtrema(pen.x, c1.x, c2.x, e.points[1].x, us);
        cubicExtrema(pen.y, c1.y, c2.y, e.points[1].y, us);
        for (CGFloat u : us) extend(box, any, cubicAt(pen, c1, c2, e.points[1], u));
        extend(box, any, e.points[1]);
        pen = e.points[1];
        break;
      }
      case CGPathElementType::AddCurveToPoint: {
        std::vector<CGFloat> us;
        // Inside a curve, only its turning points in x or y can reach past its ends, so the ends
        // plus those points give the exact box.
        cubicExtrema(pen.x, e.points[0].x, e.points[1].x, e.points[2].x, us);
        cubicExtrema(pen.y, e.points[0].y, e.points[1].y, e.points[2].y, us);
        for (CGFloat u : us)
          extend(box, any, cubicAt(pen, e.points[0], e.points[1], e.points[2], u));
        extend(box, any, e.points[2]);
        pen = e.points[2];
        break;
      }
      case CGPathElementType::CloseSubpath:
        break;
    }
  }
  return box;
}

std::vector<CGPath::Polygon> CGPath::flattened(CGFloat tolerance) const {
  std::vector<Polygon> out;
  CGPoint pen{};
  auto segments = [&](CGFloat length) {
    // Pieces per curve grow with the square root of the control polygon's length over the
    // tolerance: length 100 at tolerance 0.25 gives √400 = 20. The 1e-6 floor keeps a zero
    // tolerance from dividing by zero, and the count stays within 1 to 256.
    return std::clamp(int(std::ceil(std::sqrt(length / std::max(tolerance, 1e-6)))), 1, 256);
  };
  for (const CGPathElement& e : elements_) {
    switch (e.type) {
      case CGPathElementType::MoveToPoint:
        out.push_back({{e.points[0]}, false});
        pen = e.points[0];
        break;
      case CGPathElementType::AddLineToPoint:
        // An element before any move starts a polygon at the pen, which begins at (0, 0).
        if (out.empty()) out.push_back({{pen}, false});
        out.back().points.push_back(e.points[0]);
        pen = e.points[0];
        break;
      case CGPathElementType::AddQuadCurveToPoint:
      case CGPathElementType::AddCurveToPoint: {
        if (out.empty()) out.push_back({{pen}, false});
        CGPoint c1, c2, end;
        // A quadratic is raised to the cubic of the same shape, with control points two thirds of
        // the way from each end to its control point, so one sampler serves both kinds.
        if (e.type == CGPathElementType::AddQuadCurveToPoint) {
          end = e.points[1];
          c1 = lerp(pen, e.points[0], 2.0 / 3);
          c2 = lerp(end, e.points[0], 2.0 / 3);
        } else {
          c1 = e.points[0];
          c2 = e.points[1];
          end = e.points[2];
        }
        CGFloat len = std::hypot(c1.x - pen.x, c1.y - pen.y) +
                      std::hypot(c2.x - c1.x, c2.y - c1.y) + std::hypot(end.x - c2.x, end.y - c2.y);
        int n = segments(len);
        // Sampling starts at i = 1 because the curve's first point is already the polygon's last.
        for (int i = 1; i <= n; ++i)
          out.back().points.push_back(cubicAt(pen, c1, c2, end, CGFloat(i) / n));
        pen = end;
        break;
      }
      case CGPathElementType::CloseSubpath:
        if (!out.empty()) {
          out.back().closed = true;
          pen = out.back().points.front();
        }
        break;
    }
  }
  return out;
}

bool CGPath::containsPoint(const CGAffineTransform* t, CGPoint point, bool evenOdd) const {
  // The point is mapped back into the space the elements are stored in, instead of every element
  // being mapped.
  if (t) point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*t));
  int winding = 0, crossings = 0;
  for (const Polygon& poly : flattened()) {
    const auto& p = poly.points;
    size_t n = p.size();
    if (n < 2) continue;
    // Every subpath counts as closed for filling.
    for (size_t i = 0; i < n; ++i) {
      // The index wraps, so the edge from the last point to the first closes each polygon.
      CGPoint a = p[i], b = p[(i + 1) % n];
      // A ray runs from the point toward +x, and an edge counts when its ends lie on opposite
      // sides of it. The half-open test counts a vertex on the ray once and never counts a
      // horizontal edge, so b.y − a.y below is never zero.
      if ((a.y <= point.y) != (b.y <= point.y)) {
        CGFloat x = a.x + (point.y - a.y) / (b.y - a.y) * (b.x - a.x);
        if (x > point.x) {
          ++crossings;
          // Edges toward larger y add one and the others subtract one. For the square (0, 0)–(10,
          // 10) and the point (5, 5), only the right edge crosses to its right, giving one
          // crossing and winding 1: inside under both rules.
          winding += b.y > a.y ? 1 : -1;
        }
      }
    }
  }
  return evenOdd ? (crossings % 2) == 1 : winding != 0;
}

bool CGPath::operator==(const CGPath& other) const {
  // Equal only element by element with exactly equal points in all three slots; subpathStart_ and
  // open_ are not compared.
  if (elements_.size() != other.elements_.size()) return false;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const auto &a = elements_[i], &b = other.elements_[i];
    if (a.type != b.type) return false;
    for (int k = 0; k < 3; ++k)
      if (a.points[k] != b.points[k]) return false;
  }
  return true;
}

CGPath CGPath::transformed(const CGAffineTransform& t) const {
  CGPath copy;
  copy.addPath(&t, *this);
  // addPath rederives open_ from the copied elements; it is then set to this path's own value.
  copy.open_ = open_;
  return copy;
}
