// Each drawing is a recipe in coordinates relative to its picture (0..1 on
// both axes, cell centres sampled), painted with a few primitives in order:
// later shapes paint over earlier ones, and a shape painted empty cuts a
// hole. The same recipe drawn at two sizes gives two different puzzles.
#include "published.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr double pi = 3.14159265358979323846;

struct Point {
    double x;
    double y;
};

struct Canvas {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Row by row from the top, one byte per cell, so cell (x, y) sits at y * width + x; 1 is
    // painted and 0 is empty. The length has to stay width * height, because the primitives index
    // by that formula.
    std::vector<std::uint8_t> cells;
};

Canvas blank(std::int32_t width, std::int32_t height)
{
    // Both factors are widened before multiplying, so the product is not formed in 32 bits. Every
    // recipe starts from this all-empty canvas.
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), 0)};
}

// Paints value where inside(u, v) holds at a cell's centre, u and v relative
// to the width and height.
template <typename Inside>
void paint(Canvas& canvas, std::uint8_t value, Inside inside)
{
    for (std::int32_t y = 0; y < canvas.height; ++y)
        for (std::int32_t x = 0; x < canvas.width; ++x) {
            // The half cell moves the sample from the cell's corner to its centre: on a canvas 15
            // wide, x = 7 gives 7.5 / 15 = 0.5. Samples therefore stay strictly between 0 and 1.
            const double u = (x + 0.5) / canvas.width;
            const double v = (y + 0.5) / canvas.height;
            // A cell outside the shape keeps its old value, which is what lets shapes stack and
            // lets value 0 act as an eraser.
            if (inside(u, v))
                canvas.cells[std::size_t(y) * std::size_t(canvas.width) + std::size_t(x)] = value;
        }
}

// rx and ry are fractions of the width and of the height, so equal radii give a circle only on a
// square canvas. Neither may be zero, since both are divisors.
void ellipse(Canvas& canvas, Point centre, double rx, double ry, std::uint8_t value = 1)
{
    paint(canvas, value, [=](double u, double v) {
        const double dx = (u - centre.x) / rx;
        const double dy = (v - centre.y) / ry;
        return dx * dx + dy * dy <= 1;
    });
}

// An elliptic outline of about thickness cells.
void ring(Canvas& canvas, Point centre, double rx, double ry, double thickness, std::uint8_t value = 1)
{
    // Thickness is given in cells while the radii are relative, so it is converted for each axis
    // separately. That keeps the outline about equally thick on both axes of a canvas that is not
    // square.
    const double tx = thickness / canvas.width;
    const double ty = thickness / canvas.height;
    paint(canvas, value, [=](double u, double v) {
        const double ox = (u - centre.x) / rx;
        const double oy = (v - centre.y) / ry;
        // A cell is painted when it lies within the outer ellipse but outside an inner one shrunk
        // by the thickness. The lower bound keeps the divisor positive when the thickness reaches
        // the radius; the inner ellipse then all but vanishes and the ring fills up.
        const double ix = (u - centre.x) / std::max(rx - tx, 1e-9);
        const double iy = (v - centre.y) / std::max(ry - ty, 1e-9);
        return ox * ox + oy * oy <= 1 && ix * ix + iy * iy > 1;
    });
}

void rect(Canvas& canvas, double u0, double v0, double u1, double v1, std::uint8_t value = 1)
{
    // Both ends are inclusive, so two rectangles sharing an edge leave no gap between them. A
    // rectangle narrower than a cell paints nothing if it falls between two rows or columns of
    // centres.
    paint(canvas, value, [=](double u, double v) { return u >= u0 && u <= u1 && v >= v0 && v <= v1; });
}

// A border of thickness whole cells, inset cells from the edge.
void frame(Canvas& canvas, std::int32_t inset, std::int32_t thickness)
{
    for (std::int32_t y = 0; y < canvas.height; ++y)
        for (std::int32_t x = 0; x < canvas.width; ++x) {
            // Distance in cells to the nearest side, 0 on the outermost cells. With inset 2 and
            // thickness 1 only the cells at distance 2 are painted.
            const std::int32_t edge = std::min(std::min(x, y), std::min(canvas.width - 1 - x, canvas.height - 1 - y));
            if (edge >= inset && edge < inset + thickness)
                canvas.cells[std::size_t(y) * std::size_t(canvas.width) + std::size_t(x)] = 1;
        }
}

// A straight stroke of about thickness cells (at least one cell wide).
void stroke(Canvas& canvas, Point a, Point b, double thickness, std::uint8_t value = 1)
{
    const double w = canvas.width;
    const double h = canvas.height;
    // The distance test below runs in cells, not in relative units, so a stroke has the same width
    // in every direction even on a canvas that is not square.
    const double half = std::max(thickness, 1.0) / 2;
    paint(canvas, value, [=](double u, double v) {
        const double px = (u - a.x) * w;
        const double py = (v - a.y) * h;
        const double dx = (b.x - a.x) * w;
        const double dy = (b.y - a.y) * h;
        const double length2 = dx * dx + dy * dy;
        // Position of the point on the line nearest to the cell, 0 at a and 1 at b. Clamping
        // measures cells beyond either end from that end point, which rounds the ends. When a and
        // b coincide, t stays 0 and the stroke becomes a dot instead of dividing by zero.
        const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
        const double ex = px - t * dx;
        const double ey = py - t * dy;
        return ex * ex + ey * ey <= half * half;
    });
}

// A filled polygon (even-odd rule).
void polygon(Canvas& canvas, const std::vector<Point>& points, std::uint8_t value = 1)
{
    // Capturing by reference is enough here because paint finishes with the function before it
    // returns.
    paint(canvas, value, [&](double u, double v) {
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge is included and
        // callers need not repeat the first point. With no points the loop body never runs.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& p = points[i];
            const Point& q = points[j];
            // Counts the edges crossed to the right of the cell; an odd count means inside. For
            // the house roof at v = 0.25 the sides cross at u = 0.275 and 0.725: u = 0.5 has one
            // crossing to its right and is inside, u = 0.1 has two and is outside. Comparing with
            // > on both ends counts a shared corner once and rejects level edges, so the division
            // never sees q.y equal to p.y.
            if ((p.y > v) != (q.y > v) && u < (q.x - p.x) * (v - p.y) / (q.y - p.y) + p.x)
                inside = !inside;
        }
        return inside;
    });
}

// Letters 5 cells wide and 7 high, row by row from the top, bit 4 leftmost.
struct Glyph {
    char letter;
    std::uint8_t rows[7];
};

// Holds the letters that the words in published_pictures need. A word with any other letter needs
// a glyph added here, or text leaves a gap in its place.
constexpr Glyph glyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
};

// Writes text with its top left corner at cell (x, y), each glyph cell
// drawn as scale x scale cells, one glyph column apart.
void text(Canvas& canvas, const std::string& letters, std::int32_t x, std::int32_t y, std::int32_t scale)
{
    for (std::size_t n = 0; n < letters.size(); ++n) {
        const Glyph* glyph = nullptr;
        for (const Glyph& g : glyphs)
            if (g.letter == letters[n])
                glyph = &g;
        // A letter without a glyph is skipped, but n still advances, so its place stays blank and
        // the letters after it do not shift.
        if (glyph == nullptr)
            continue;
        // Five glyph columns and one empty column make a step of 6 * scale cells.
        const std::int32_t left = x + static_cast<std::int32_t>(n) * 6 * scale;
        for (std::int32_t row = 0; row < 7 * scale; ++row)
            for (std::int32_t column = 0; column < 5 * scale; ++column) {
                const std::int32_t cx = left + column;
                const std::int32_t cy = y + row;
                // Clipping cell by cell cuts off lettering that overhangs the canvas, where an
                // unchecked index would wrap into another row or leave the vector.
                if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                    continue;
                // Integer division repeats each glyph cell scale times both ways: at scale 2, rows
                // 0 and 1 read glyph row 0, and columns 8 and 9 read bit 0.
                if (glyph->rows[row / scale] >> (4 - column / scale) & 1)
                    canvas.cells[std::size_t(cy) * std::size_t(canvas.width) + std::size_t(cx)] = 1;
            }
    }
}

// Last step of every recipe. The size becomes part of the name, so one recipe drawn at two sizes
// gives two names, such as castle_30x30 and castle_80x50. The canvas is taken by value and its
// cells are moved out, so callers pass it with std::move.
Picture named(const std::string& what, Canvas canvas)
{
    return {what + "_" + std::to_string(canvas.width) + "x" + std::to_string(canvas.height), canvas.width,
            canvas.height, std::move(canvas.cells)};
}

Picture heart(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    paint(canvas, 1, [](double u, double v) {
        // Maps the picture to x from -1.3 to 1.3 and turns y upwards, since v grows downwards. The
        // curve is (x^2 + y^2 - 1)^3 = x^2 * y^3. On the middle line x is 0, which leaves y
        // between -1 and 1, or v from about 0.07 to 0.83; the lobes rise above that on either side
        // and form the notch.
        const double x = (u - 0.5) * 2.6;
        const double y = (0.45 - v) * 2.6;
        const double a = x * x + y * y - 1;
        return a * a * a - x * x * y * y * y <= 0;
    });
    return named("heart", std::move(canvas));
}

Picture smiley(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    // Scales the outline with the picture: 1 cell at width 15, 2 at width 30.
    const double line = std::max(1.0, width / 15.0);
    ring(canvas, {0.5, 0.5}, 0.47, 0.47, line);
    ellipse(canvas, {0.35, 0.38}, 0.07, 0.1);
    ellipse(canvas, {0.65, 0.38}, 0.07, 0.1);
    paint(canvas, 1, [=](double u, double v) {
        const double dx = (u - 0.5) / 0.28;
        const double dy = (v - 0.55) / 0.22;
        // The mouth is the band between an ellipse and a smaller one, cut to its lower arc by v >
        // 0.6. Unlike in ring, nothing bounds the inner radii, so line / width must stay below
        // 0.28 and line / height below 0.22. At 15 x 15 and 30 x 30 both are 1/15.
        const double inner_x = (u - 0.5) / (0.28 - line / width);
        const double inner_y = (v - 0.55) / (0.22 - line / height);
        return v > 0.6 && dx * dx + dy * dy <= 1 && inner_x * inner_x + inner_y * inner_y > 1;
    });
    return named("smiley", std::move(canvas));
}

Picture house(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    polygon(canvas, {{0.5, 0.05}, {0.95, 0.45}, {0.05, 0.45}});
    rect(canvas, 0.68, 0.1, 0.8, 0.35);
    rect(canvas, 0.15, 0.45, 0.85, 0.95);
    // The door and the two windows are holes, so they have to follow the wall; painted earlier,
    // they would be filled in again.
    rect(canvas, 0.42, 0.65, 0.58, 0.95, 0);
    rect(canvas, 0.22, 0.55, 0.35, 0.68, 0);
    rect(canvas, 0.65, 0.55, 0.78, 0.68, 0);
    return named("house", std::move(canvas));
}

Picture key(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    // At width 15, 15 / 8 is 1.875, so the minimum of 2 applies. The inner radii become about
    // 0.067 and 0.117, which leaves a hole two cells wide and three high.
    ring(canvas, {0.25, 0.5}, 0.2, 0.25, std::max(2.0, width / 8.0));
    // Starts at 0.42, inside the ring's outer edge at 0.45, so that shaft and ring join. The two
    // teeth below share its lower edge at 0.56.
    rect(canvas, 0.42, 0.44, 0.95, 0.56);
    rect(canvas, 0.72, 0.56, 0.8, 0.72);
    rect(canvas, 0.86, 0.56, 0.95, 0.78);
    return named("key", std::move(canvas));
}

Picture cat(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    ellipse(canvas, {0.5, 0.72}, 0.3, 0.26);
    ellipse(canvas, {0.5, 0.35}, 0.22, 0.2);
    polygon(canvas, {{0.3, 0.3}, {0.3, 0.05}, {0.45, 0.2}});
    polygon(canvas, {{0.7, 0.3}, {0.7, 0.05}, {0.55, 0.2}});
    stroke(canvas, {0.78, 0.9}, {0.95, 0.45}, width / 14.0);
    // The eyes must follow the head they are cut from. At 20 x 20 their radius is 0.8 cells, and
    // each clears a single cell: (8, 6) and (11, 6).
    ellipse(canvas, {0.42, 0.33}, 0.04, 0.04, 0);
    ellipse(canvas, {0.58, 0.33}, 0.04, 0.04, 0);
    return named("cat", std::move(canvas));
}

Picture tree(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    polygon(canvas, {{0.5, 0.03}, {0.75, 0.3}, {0.25, 0.3}});
    // Each tier's tip lies above the base of the tier before it, here 0.18 against 0.3, so the
    // three triangles merge into one silhouette.
    polygon(canvas, {{0.5, 0.18}, {0.85, 0.55}, {0.15, 0.55}});
    polygon(canvas, {{0.5, 0.38}, {0.95, 0.8}, {0.05, 0.8}});
    rect(canvas, 0.42, 0.8, 0.58, 0.97);
    ellipse(canvas, {0.4, 0.45}, 0.03, 0.03, 0);
    ellipse(canvas, {0.62, 0.65}, 0.03, 0.03, 0);
    ellipse(canvas, {0.3, 0.7}, 0.03, 0.03, 0);
    return named("tree", std::move(canvas));
}

Picture star_in_frame(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    frame(canvas, 0, 1);
    frame(canvas, 2, 1);
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, alternating between the outer and the inner radius. The
        // start at -pi / 2 points up because v grows downwards: corner 0 is (0.5, 0.18). The star
        // spans about 0.16 to 0.84 across and 0.18 to 0.83 down, which at 20 x 20 fits inside the
        // inner border, whose opening runs from 0.15 to 0.85.
        const double angle = -pi / 2 + i * pi / 5;
        const double radius = i % 2 == 0 ? 0.36 : 0.15;
        star.push_back({0.5 + radius * std::cos(angle), 0.54 + radius * std::sin(angle)});
    }
    polygon(canvas, star);
    return named("star_in_frame", std::move(canvas));
}

Picture anchor(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    const double line = std::max(1.0, width / 12.0);
    ring(canvas, {0.5, 0.12}, 0.09, 0.09, line);
    stroke(canvas, {0.5, 0.2}, {0.5, 0.9}, line);
    stroke(canvas, {0.3, 0.32}, {0.7, 0.32}, line);
    // The arms are the lower half of an elliptic band. At 20 x 20 the band reaches from about 0.85
    // to 0.93 at the bottom, so the shank ending at 0.9 meets it. As in smiley, the inner radii
    // have to stay positive.
    paint(canvas, 1, [=](double u, double v) {
        const double dx = (u - 0.5) / 0.4;
        const double dy = (v - 0.55) / 0.38;
        const double ix = (u - 0.5) / (0.4 - line / width);
        const double iy = (v - 0.55) / (0.38 - line / height);
        return v > 0.55 && dx * dx + dy * dy <= 1 && ix * ix + iy * iy > 1;
    });
    return named("anchor", std::move(canvas));
}

Picture mushroom(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    // Only the upper half of the ellipse is kept. It ends at 0.55, exactly where the stem begins.
    paint(canvas, 1, [](double u, double v) {
        const double dx = (u - 0.5) / 0.47;
        const double dy = (v - 0.55) / 0.5;
        return v <= 0.55 && dx * dx + dy * dy <= 1;
    });
    ellipse(canvas, {0.3, 0.35}, 0.07, 0.07, 0);
    ellipse(canvas, {0.55, 0.2}, 0.08, 0.06, 0);
    ellipse(canvas, {0.72, 0.42}, 0.06, 0.06, 0);
    rect(canvas, 0.36, 0.55, 0.64, 0.95);
    // Hollowing the stem after painting it leaves its outline standing.
    rect(canvas, 0.42, 0.6, 0.58, 0.85, 0);
    return named("mushroom", std::move(canvas));
}

Picture sailboat(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    polygon(canvas, {{0.05, 0.7}, {0.95, 0.7}, {0.8, 0.85}, {0.2, 0.85}});
    stroke(canvas, {0.5, 0.05}, {0.5, 0.7}, 1);
    polygon(canvas, {{0.47, 0.1}, {0.47, 0.62}, {0.12, 0.62}});
    polygon(canvas, {{0.54, 0.2}, {0.54, 0.62}, {0.82, 0.62}});
    // A wave of about four periods, since u * 25 runs over 25 radians. The band is 0.05 high, or
    // 1.25 rows at height 25, so every column gets at least one cell and the line has no gaps.
    paint(canvas, 1, [](double u, double v) { return std::abs(v - 0.93 - 0.03 * std::sin(u * 25)) < 0.025; });
    return named("sailboat", std::move(canvas));
}

Picture butterfly(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    const double line = std::max(1.0, width / 25.0);
    // side mirrors each offset about u = 0.5, so both wings come from the same numbers.
    for (double side : {-1.0, 1.0}) {
        ellipse(canvas, {0.5 + side * 0.24, 0.32}, 0.22, 0.26);
        ellipse(canvas, {0.5 + side * 0.18, 0.72}, 0.15, 0.18);
        // Painting a ring with value 0 cuts an empty loop into the wing and leaves a solid core
        // inside it, so it has to follow the wing's ellipse.
        ring(canvas, {0.5 + side * 0.24, 0.32}, 0.13, 0.15, line, 0);
        ellipse(canvas, {0.5 + side * 0.18, 0.72}, 0.05, 0.06, 0);
    }
    // Clears the column or columns whose centres lie within 0.7 cells of the middle: one at width
    // 25, two at widths 50 and 100. It has to come after the wings and before the body, which it
    // would otherwise erase.
    rect(canvas, 0.5 - 0.7 / width, 0.1, 0.5 + 0.7 / width, 0.9, 0);
    stroke(canvas, {0.5, 0.2}, {0.5, 0.85}, line);
    stroke(canvas, {0.5, 0.2}, {0.4, 0.03}, 1);
    stroke(canvas, {0.5, 0.2}, {0.6, 0.03}, 1);
    return named("butterfly", std::move(canvas));
}

Picture castle(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    frame(canvas, 0, 1);
    rect(canvas, 0.2, 0.4, 0.8, 0.92);
    rect(canvas, 0.08, 0.25, 0.28, 0.92);
    rect(canvas, 0.72, 0.25, 0.92, 0.92);
    const std::int32_t teeth = std::max(2, width / 12);
    for (std::int32_t i = 0; i < teeth; ++i) {
        // The wall from 0.2 to 0.8 is split into equal slots, and each tooth fills the middle half
        // of its slot. With two teeth, as at width 30, they cover 0.275 to 0.425 and 0.575 to
        // 0.725.
        const double u = 0.2 + (i + 0.25) * 0.6 / teeth;
        rect(canvas, u, 0.33, u + 0.3 / teeth, 0.4);
    }
    // u is the left edge of a tower 0.2 wide: a tooth goes on either end and a slit is cut in the
    // middle, after the tower itself is painted.
    for (double u : {0.08, 0.72}) {
        rect(canvas, u, 0.18, u + 0.05, 0.25);
        rect(canvas, u + 0.15, 0.18, u + 0.2, 0.25);
        rect(canvas, u + 0.08, 0.32, u + 0.12, 0.42, 0);
    }
    // The gateway is two overlapping holes: the ellipse gives the arch, and the rectangle of the
    // same width extends it down to the ground.
    ellipse(canvas, {0.5, 0.78}, 0.09, 0.1, 0);
    rect(canvas, 0.41, 0.78, 0.59, 0.92, 0);
    rect(canvas, 0.3, 0.5, 0.36, 0.6, 0);
    rect(canvas, 0.64, 0.5, 0.7, 0.6, 0);
    stroke(canvas, {0.18, 0.18}, {0.18, 0.05}, 1);
    rect(canvas, 0.18, 0.05, 0.27, 0.1);
    return named("castle", std::move(canvas));
}

Picture mandala(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    paint(canvas, 1, [](double u, double v) {
        const double x = u - 0.5;
        const double y = v - 0.5;
        const double r = std::sqrt(x * x + y * y);
        const double a = std::atan2(y, x);
        // The petal radius swings between 0.42 and 0.18 eight times around. The painted band
        // reaches 0.08 inwards from it, so it covers 0.34 to 0.42 at a petal's tip and 0.10 to
        // 0.18 between petals. As r is measured in relative units, the figure is stretched on a
        // canvas that is not square.
        const double petal = 0.3 + 0.12 * std::cos(8 * a);
        return (r < petal && r > petal - 0.08) || r < 0.08 || (r > 0.44 && r < 0.48) ||
               (r > 0.15 && r < 0.2 && std::cos(8 * a) > 0);
    });
    return named("mandala", std::move(canvas));
}

Picture fish(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    ellipse(canvas, {0.45, 0.5}, 0.33, 0.3);
    polygon(canvas, {{0.72, 0.5}, {0.97, 0.2}, {0.97, 0.8}});
    ellipse(canvas, {0.25, 0.42}, 0.04, 0.06, 0);
    // Rings one cell thick painted with value 0 cut curved lines into the body, so they must come
    // after it.
    for (double u : {0.42, 0.55})
        ring(canvas, {u, 0.5}, 0.08, 0.2, 1, 0);
    stroke(canvas, {0.12, 0.62}, {0.2, 0.62}, 1, 0);
    return named("fish", std::move(canvas));
}

Picture car(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    rect(canvas, 0.05, 0.45, 0.95, 0.75);
    polygon(canvas, {{0.25, 0.45}, {0.35, 0.15}, {0.7, 0.15}, {0.82, 0.45}});
    polygon(canvas, {{0.3, 0.43}, {0.38, 0.22}, {0.5, 0.22}, {0.5, 0.43}}, 0);
    polygon(canvas, {{0.55, 0.43}, {0.55, 0.22}, {0.67, 0.22}, {0.76, 0.43}}, 0);
    for (double u : {0.25, 0.75}) {
        // Clears an arch slightly larger than the wheel before drawing it. At 40 x 30 the arch is
        // 4 by 5.1 cells in radius and the wheel 3.2 by 4.2, which leaves a thin gap between wheel
        // and body.
        ellipse(canvas, {u, 0.78}, 0.1, 0.17, 0);
        ring(canvas, {u, 0.78}, 0.08, 0.14, std::max(1.0, width / 25.0));
    }
    rect(canvas, 0.9, 0.5, 0.95, 0.58, 0);
    return named("car", std::move(canvas));
}

Picture word(const std::string& letters, std::int32_t width, std::int32_t height, std::int32_t scale)
{
    Canvas canvas = blank(width, height);
    frame(canvas, 0, 1);
    // The last letter has no gap after it, hence the subtracted scale. For CAT at scale 2 this is
    // 3 * 12 - 2 = 34, which on a 40 x 30 canvas starts the text at x = 3 and y = 8.
    const std::int32_t text_width = static_cast<std::int32_t>(letters.size()) * 6 * scale - scale;
    text(canvas, letters, (width - text_width) / 2, (height - 7 * scale) / 2, scale);
    std::string name = "word_";
    for (char c : letters)
        name += static_cast<char>(c - 'A' + 'a');
    return named(name, std::move(canvas));
}

Picture landscape(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    frame(canvas, 0, 2);
    polygon(canvas, {{0.0, 1.0}, {0.0, 0.7}, {0.2, 0.35}, {0.35, 0.6}, {0.55, 0.25}, {0.8, 0.65}, {0.9, 0.5},
                     {1.0, 0.62}, {1.0, 1.0}});
    // Cut out of the ground just painted, starting from the same peak at (0.55, 0.25).
    polygon(canvas, {{0.55, 0.25}, {0.62, 0.36}, {0.57, 0.34}, {0.52, 0.38}, {0.49, 0.34}}, 0);
    ring(canvas, {0.82, 0.2}, 0.06, 0.09, 1);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * pi / 4;
        // The rays start at 0.08 and 0.12 from the centre, outside the sun's radii of 0.06 and
        // 0.09, so they do not touch it.
        stroke(canvas, {0.82 + 0.08 * std::cos(angle), 0.2 + 0.12 * std::sin(angle)},
               {0.82 + 0.11 * std::cos(angle), 0.2 + 0.16 * std::sin(angle)}, 1);
    }
    // Grass: thin blades of a fixed pseudo-random height along the bottom.
    std::uint32_t state = 12345;
    for (std::int32_t x = 3; x < width - 3; x += 2) {
        // Unsigned arithmetic wraps, so the sequence is well defined. The height comes from bits
        // 16 and 17 because the lowest bits of such a generator repeat after very few steps.
        state = state * 1103515245u + 12345u;
        const std::int32_t blade = 1 + static_cast<std::int32_t>((state >> 16) % 4);
        // Blades are cut as empty cells into the solid ground, each blade + 1 cells high. At
        // height 40 a blade of 4 clears rows 33 to 37 and spares the frame in rows 38 and 39.
        // Nothing checks bounds here, so the height must be at least 7.
        for (std::int32_t y = height - 3 - blade; y < height - 2; ++y)
            canvas.cells[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 0;
    }
    return named("landscape", std::move(canvas));
}

Picture teapot(std::int32_t width, std::int32_t height)
{
    Canvas canvas = blank(width, height);
    ellipse(canvas, {0.48, 0.6}, 0.28, 0.3);
    rect(canvas, 0.3, 0.25, 0.66, 0.32);
    ellipse(canvas, {0.48, 0.2}, 0.05, 0.06);
    ring(canvas, {0.8, 0.58}, 0.1, 0.16, std::max(1.5, width / 20.0));
    stroke(canvas, {0.25, 0.65}, {0.06, 0.38}, std::max(1.5, width / 25.0));
    rect(canvas, 0.28, 0.88, 0.68, 0.95);
    stroke(canvas, {0.3, 0.55}, {0.66, 0.55}, 1, 0);
    return named("teapot", std::move(canvas));
}

// A small generator of our own, the same everywhere.
struct Random {
    std::uint64_t state;
    // The state moves on by an odd constant, so it passes through all 2^64 values before repeating
    // and any seed works, zero included. The shifts and multiplications then scramble a copy, not
    // the state itself.
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive, as zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % std::uint64_t(n)); }
};

} // namespace

std::vector<Picture> published_pictures()
{
    std::vector<Picture> pictures;
    pictures.push_back(heart(15, 15));
    pictures.push_back(smiley(15, 15));
    pictures.push_back(house(15, 15));
    pictures.push_back(key(15, 15));
    pictures.push_back(cat(20, 20));
    pictures.push_back(tree(20, 20));
    pictures.push_back(star_in_frame(20, 20));
    pictures.push_back(anchor(20, 20));
    pictures.push_back(mushroom(25, 25));
    pictures.push_back(sailboat(25, 25));
    pictures.push_back(butterfly(25, 25));
    pictures.push_back(smiley(30, 30));
    pictures.push_back(castle(30, 30));
    pictures.push_back(mandala(30, 30));
    pictures.push_back(fish(40, 30));
    pictures.push_back(car(40, 30));
    pictures.push_back(word("CAT", 40, 30, 2));
    pictures.push_back(landscape(50, 40));
    pictures.push_back(butterfly(50, 40));
    pictures.push_back(teapot(50, 40));
    pictures.push_back(landscape(80, 50));
    pictures.push_back(word("NONOGRAMS", 80, 50, 1));
    pictures.push_back(castle(80, 50));
    pictures.push_back(castle(100, 75));
    pictures.push_back(butterfly(100, 75));
    pictures.push_back(mandala(100, 75));
    pictures.push_back(word("CARRELUNE", 100, 75, 1));
    return pictures;
}

// A drawing: a few filled shapes and outlines (ellipses, rectangles,
// triangles), strokes, a band of stripes and a sprinkle of single-cell
// details, the kind of structure published puzzles are made of.
Picture drawing(const std::string& name, std::int32_t width, std::int32_t height, std::uint64_t seed)
{
    // All choices below draw from this one sequence, so adding, removing or moving a draw changes
    // everything that follows it.
    Random random{seed};
    std::vector<std::uint8_t> cells(std::size_t(width) * std::size_t(height), 0);
    // Shapes and strokes may reach past the edge; this check trims them.
    auto paint = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            cells[std::size_t(y) * std::size_t(width) + std::size_t(x)] = value;
    };
    const int shapes = 3 + random.below(4);
    for (int s = 0; s < shapes; ++s) {
        const double cx = random.below(width);
        const double cy = random.below(height);
        // The radius is 2 to 6 cells at width 15 and 2 to 34 at width 100. It is never below 2, so
        // the divisions by it are valid.
        const double rx = 2 + random.below(std::max(2, width / 3));
        const double ry = 2 + random.below(std::max(2, height / 3));
        const int kind = random.below(6);
        const std::uint8_t value = random.below(5) == 0 ? 0 : 1;   // now and then a hole
        // Drawn for every kind, though only the ring and the frame use it, so each shape consumes
        // the same number of draws.
        const double thickness = 1 + random.below(2);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const double dx = (x + 0.5 - cx) / rx;
                const double dy = (y + 0.5 - cy) / ry;
                bool inside = false;
                switch (kind) {
                case 0:   // filled ellipse
                    inside = dx * dx + dy * dy < 1;
                    break;
                case 1: {   // ring
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // The thickness is measured against the smaller radius. With radii 10 and 5
                    // and thickness 1 the bound is 0.8, which is one cell along the short axis and
                    // two along the long one.
                    inside = d < 1 && d > 1 - thickness / std::min(rx, ry);
                    break;
                }
                case 2:   // filled rectangle
                    inside = std::abs(dx) < 1 && std::abs(dy) < 1;
                    break;
                case 3:   // frame
                    inside = std::abs(dx) < 1 && std::abs(dy) < 1 &&
                             (std::abs(x + 0.5 - cx) > rx - thickness || std::abs(y + 0.5 - cy) > ry - thickness);
                    break;
                case 4:   // triangle
                    // The tip is at the top, where dy is -1, and the half width grows evenly to
                    // the full rx at the base.
                    inside = dy > -1 && dy < 1 && std::abs(dx) < (dy + 1) / 2;
                    break;
                default:   // diamond
                    inside = std::abs(dx) + std::abs(dy) < 1;
                    break;
                }
                if (inside)
                    paint(x, y, value);
            }
    }
    // Strokes: straight lines one or two cells wide.
    const int strokes = random.below(4);
    for (int s = 0; s < strokes; ++s) {
        const double x0 = random.below(width), y0 = random.below(height);
        const double x1 = random.below(width), y1 = random.below(height);
        const int wide = 1 + random.below(2);
        // The extra 1 avoids dividing by zero when both ends coincide and keeps each step below
        // one cell, so the line has no gaps: from (2, 3) to (10, 6) length is 9, and each step
        // moves 8/9 of a cell across.
        const int length = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= length; ++i) {
            const double t = double(i) / length;
            const auto x = static_cast<std::int32_t>(x0 + (x1 - x0) * t);
            const auto y = static_cast<std::int32_t>(y0 + (y1 - y0) * t);
            // Widening goes to the right only, so a level stroke becomes a cell longer, not
            // thicker.
            for (int w = 0; w < wide; ++w)
                paint(x + w, y, 1);
        }
    }
    // A fence along the bottom now and then.
    if (random.below(3) == 0) {
        const std::int32_t top = height - 1 - random.below(std::max(1, height / 4));
        const int period = 2 + random.below(3);
        // The cells between the posts are painted empty, so the fence replaces whatever was drawn
        // in those rows.
        for (std::int32_t y = top; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                paint(x, y, x % period == 0 ? 1 : 0);
    }
    // Single-cell details: eyes, buttons, stars.
    const int details = random.below(std::max(2, width * height / 400));
    for (int d = 0; d < details; ++d)
        paint(random.below(width), random.below(height), std::uint8_t(random.below(2)));
    Picture picture{name, width, height, std::move(cells)};
    return picture;
}

const std::vector<Picture>& published_size_drawings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const std::vector<Picture> pictures = [] {
        const std::int32_t sizes[][2] = {{15, 15}, {20, 20}, {25, 25}, {30, 30}, {40, 30},
                                         {45, 45}, {50, 40}, {60, 60}, {80, 50}, {100, 75}};
        std::vector<Picture> all;
        // The seed uses only the width and the index: width 15 gives 2900 to 2907, width 100 gives
        // 11400 to 11407. The widths listed all differ, so no seed repeats; a second size with the
        // same width would reuse its seeds.
        for (const auto& size : sizes)
            for (int i = 0; i < 8; ++i)
                all.push_back(drawing("drawing_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "_" +
                                          std::to_string(i),
                                      size[0], size[1], 1400 + std::uint64_t(size[0]) * 100 + std::uint64_t(i)));
        return all;
    }();
    return pictures;
}


} // namespace bench
