/*
 * Draws the manifest's pictures with cairo from JSON recipes and writes them as PNG files.
 * renderImage settles the size through imageSize, paints the background, then runs the recipe
 * itself and each of its layers through drawOp. One operation can hold a shape with a pattern, a
 * line, a glyph, a text and other pictures of the manifest; those come from renderNamed, which
 * calls renderImage again one level deeper until imageSize refuses the depth. Failures travel up
 * as false or a null surface with a message in error. A surface that is returned belongs to the
 * caller, who must destroy it.
 */
#include "GenerateImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <cairo.h>

#include "GenerateFiles.h"
#include "GenerateManifest.h"

namespace restool {

namespace {

using Value = rapidjson::Value;

// Channels run from 0 to 1 and are not multiplied by alpha; the default is opaque white.
struct Rgba {
    double r = 1, g = 1, b = 1, a = 1;
};

// Accepts "#RRGGBB" and "#RRGGBBAA"; without the last pair alpha is 255. "#FF8000" gives 1, 0.502,
// 0 and alpha 1. On failure c keeps its old value, which callers rely on for defaults.
bool parseColor(const std::string& s, Rgba& c) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        if (std::sscanf(s.c_str() + 1 + 2 * i, "%2x", &v[i]) != 1) return false;
    }
    c = {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
    return true;
}

// Below 1 the colour is scaled towards black, above 1 it is mixed towards white by f - 1: a
// channel of 0.6 becomes 0.432 with 0.72 and 0.672 with 1.18. Alpha stays as it is.
Rgba shade(Rgba c, double f) {
    if (f < 1) return {c.r * f, c.g * f, c.b * f, c.a};
    double t = f - 1;
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

// A missing key and a value of another type both give def, so a mistyped number in a recipe draws
// with the default instead of failing. v must be a JSON object.
double num(const Value& v, const char* key, double def) {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : def;
}

// Returns an empty string for a missing key too, so callers cannot tell it from an empty text.
std::string text(const Value& v, const char* key) {
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
}

// Leaves out untouched unless a valid colour is found. Callers set their default first and ignore
// the result, or use the result to learn whether an optional colour was given.
bool color(const Value& v, const char* key, Rgba& out) {
    std::string s = text(v, key);
    return !s.empty() && parseColor(s, out);
}

void setColor(cairo_t* cr, const Rgba& c, double opacity = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * opacity);
}

void roundRect(cairo_t* cr, double w, double h, double r) {
    // Half the shorter side is the largest radius at which the corner arcs still fit.
    r = std::min(r, std::min(w, h) / 2);
    const double x = -w / 2, y = -h / 2;
    // Without a new subpath, cairo would join the first arc to the current point with a line. The
    // four arcs run clockwise on screen, since y points down, and cairo adds the straight sides
    // between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts) {
    cairo_new_sub_path(cr);
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i == 0) cairo_move_to(cr, pts[i].first, pts[i].second);
        else cairo_line_to(cr, pts[i].first, pts[i].second);
    }
    cairo_close_path(cr);
}

// Places 2 * points corners, beginning at the top and switching between full radius and inner.
// Five points give ten corners 36 degrees apart.
void starPath(cairo_t* cr, double w, double h, int points, double inner) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + i * M_PI / points;
        double rr = (i % 2 == 0) ? 1.0 : inner;
        pts.emplace_back(std::cos(a) * w / 2 * rr, std::sin(a) * h / 2 * rr);
    }
    polygon(cr, pts);
}

// Each tooth takes four steps, two at full radius and two at 0.78 of it: ten teeth make 40
// corners, 9 degrees apart.
void gearPath(cairo_t* cr, double w, double h, int teeth) {
    std::vector<std::pair<double, double>> pts;
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        double a = i * 2 * M_PI / steps;
        double rr = (i % 4 < 2) ? 1.0 : 0.78;
        pts.emplace_back(std::cos(a) * w / 2 * rr, std::sin(a) * h / 2 * rr);
    }
    polygon(cr, pts);
}

// Builds the path of a named shape of size w × h centred on the origin.
bool shapePath(cairo_t* cr, const std::string& shape, double w, double h, double r) {
    // Only adds to the path; filling and stroking are left to the caller. Apart from the hem of
    // "curtain", the shapes are built from w and h alone.
    if (shape == "rect") {
        cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    } else if (shape == "round") {
        // A radius of 0 means none was given: a 100 × 60 shape then gets corners of 10.8.
        roundRect(cr, w, h, r > 0 ? r : std::min(w, h) * 0.18);
    } else if (shape == "pill") {
        roundRect(cr, w, h, std::min(w, h) / 2);
    } else if (shape == "circle" || shape == "ellipse") {
        // A unit circle is stretched to the ellipse. The scale is taken back before anyone strokes
        // the path, otherwise the outline would be thicker along the longer axis; the path itself
        // survives the restore.
        cairo_save(cr);
        cairo_scale(cr, w / 2, h / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    } else if (shape == "triangle") {
        polygon(cr, {{0, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}});
    } else if (shape == "diamond") {
        polygon(cr, {{0, -h / 2}, {w / 2, 0}, {0, h / 2}, {-w / 2, 0}});
    } else if (shape == "hexagon") {
        polygon(cr, {{-w / 4, -h / 2}, {w / 4, -h / 2}, {w / 2, 0}, {w / 4, h / 2}, {-w / 4, h / 2}, {-w / 2, 0}});
    } else if (shape == "trapezoid") {
        polygon(cr, {{-w * 0.32, -h / 2}, {w * 0.32, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}});
    } else if (shape == "trapezoid_down") {
        polygon(cr, {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w * 0.32, h / 2}, {-w * 0.32, h / 2}});
    } else if (shape == "lid") { // upper half of an ellipse
        cairo_save(cr);
        cairo_scale(cr, w / 2, h / 2);
        cairo_new_sub_path(cr);
        // With y pointing down, the angles from π to 2π are the upper half.
        cairo_arc(cr, 0, 0, 1, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_restore(cr);
    } else if (shape == "star") {
        starPath(cr, w, h, 5, 0.45);
    } else if (shape == "burst") {
        starPath(cr, w, h, 8, 0.6);
    } else if (shape == "gear") {
        gearPath(cr, w, h, 10);
    } else if (shape == "arrow") { // points left
        polygon(cr, {{-w / 2, 0}, {-w * 0.05, -h / 2}, {-w * 0.05, -h * 0.2}, {w / 2, -h * 0.2},
                     {w / 2, h * 0.2}, {-w * 0.05, h * 0.2}, {-w * 0.05, h / 2}});
    } else if (shape == "cylinder") {
        roundRect(cr, w, h, std::min(w * 0.25, h * 0.12));
    } else if (shape == "curtain") {
        // Hanging cloth: straight top, wavy hem.
        cairo_move_to(cr, -w / 2, -h / 2);
        cairo_line_to(cr, w / 2, -h / 2);
        cairo_line_to(cr, w / 2, h / 2 - 20);
        const int waves = 6;
        for (int i = 0; i < waves; ++i) {
            // Runs from right to left, as the path is at the right edge by now. At w = 120 each
            // wave is 20 wide; its ends lie 20 above h / 2 and its control points 30 below those
            // ends, which pulls the middle of the hem down by 22.5.
            double x0 = w / 2 - w * i / waves, x1 = w / 2 - w * (i + 1) / waves;
            cairo_curve_to(cr, x0 - w / waves * 0.3, h / 2 + 10, x1 + w / waves * 0.3, h / 2 + 10, x1, h / 2 - 20);
        }
        cairo_close_path(cr);
    } else {
        // Nothing has been added to the path here; drawOp turns this into the "unknown shape"
        // error.
        return false;
    }
    return true;
}

// Draws the pattern inside the current path and leaves that path in place for the outline (the
// path is not part of cairo's saved state, so it is copied and put back).
void drawPattern(cairo_t* cr, const std::string& pattern, double w, double h, const Rgba& pc) {
    cairo_path_t* shape = cairo_copy_path(cr);
    cairo_save(cr);
    // The clip keeps the pattern inside the shape. The path is cleared afterwards, or the first
    // stroke or fill below would draw the outline as well.
    cairo_clip_preserve(cr);
    cairo_new_path(cr);
    setColor(cr, pc);
    if (pattern == "stripes") {
        cairo_set_line_width(cr, std::max(3.0, w / 14));
        // Each line moves right by h while going down by h, so the stripes lean at 45 degrees.
        // Starting at -w - h makes them cover the left corner too; the clip cuts off the excess.
        for (double x = -w - h; x < w + h; x += w / 5) {
            cairo_move_to(cr, x, -h / 2);
            cairo_line_to(cr, x + h, h / 2);
        }
        cairo_stroke(cr);
    } else if (pattern == "hstripes") {
        // Bands of h / 8 every h / 4 give four bands, the last one ending at the bottom edge.
        for (double y = -h / 2 + h / 8; y < h / 2; y += h / 4) cairo_rectangle(cr, -w / 2, y, w, h / 8);
        cairo_fill(cr);
    } else if (pattern == "dots") {
        double step = std::max(10.0, std::min(w, h) / 4);
        for (double y = -h / 2 + step / 2; y < h / 2; y += step)
            for (double x = -w / 2 + step / 2; x < w / 2; x += step) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, y, step * 0.18, 0, 2 * M_PI);
            }
        cairo_fill(cr);
    } else if (pattern == "bolts" || pattern == "rivets") {
        // The four dots sit 14% of the shorter side in from the corners, with a radius of at least
        // 2.5 so they stay visible on small shapes.
        double m = std::min(w, h) * 0.14, rr = std::max(2.5, std::min(w, h) * 0.05);
        for (double sx : {-1.0, 1.0})
            for (double sy : {-1.0, 1.0}) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, sx * (w / 2 - m), sy * (h / 2 - m), rr, 0, 2 * M_PI);
            }
        cairo_fill(cr);
    } else if (pattern == "die") { // a chip's silicon: a dark square with a gold frame and a pin-1 mark
        double d = std::min(w, h) * 0.42;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        roundRect(cr, d, d, d * 0.12);
        cairo_fill(cr);
        // The dark fill replaced the source colour, so the pattern colour is set again for the
        // frame and the mark.
        setColor(cr, pc);
        cairo_set_line_width(cr, std::max(2.0, d * 0.05));
        roundRect(cr, d, d, d * 0.12);
        cairo_stroke(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, -d * 0.28, -d * 0.28, d * 0.08, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (pattern == "grid") {
        cairo_set_line_width(cr, 2);
        double step = std::max(12.0, std::min(w, h) / 6);
        for (double x = -w / 2; x < w / 2; x += step) {
            cairo_move_to(cr, x, -h / 2);
            cairo_line_to(cr, x, h / 2);
        }
        for (double y = -h / 2; y < h / 2; y += step) {
            cairo_move_to(cr, -w / 2, y);
            cairo_line_to(cr, w / 2, y);
        }
        cairo_stroke(cr);
    } else if (pattern == "rollers") { // conveyor belt slats, across the long side
        bool horizontal = w >= h;
        double len = horizontal ? w : h, step = 48;
        cairo_set_line_width(cr, 6);
        for (double p = -len / 2 + step / 2; p < len / 2; p += step) {
            if (horizontal) {
                cairo_move_to(cr, p, -h / 2);
                cairo_line_to(cr, p, h / 2);
            } else {
                cairo_move_to(cr, -w / 2, p);
                cairo_line_to(cr, w / 2, p);
            }
        }
        cairo_stroke(cr);
    } else if (pattern == "traces") { // printed circuit look
        cairo_set_line_width(cr, 3);
        double step = 46;
        int i = 0;
        for (double y = -h / 2 + 30; y < h / 2 - 20; y += step, ++i) {
            // The multiples make the line ends look irregular, yet the same recipe gives the same
            // picture on each run: the left ends start 20, 57, 94 and then 51 units from the edge.
            double x0 = -w / 2 + 20 + (i * 37) % 80, x1 = w / 2 - 20 - (i * 53) % 90;
            cairo_move_to(cr, x0, y);
            cairo_line_to(cr, (x0 + x1) / 2, y);
            cairo_line_to(cr, (x0 + x1) / 2 + 20, y + step / 2);
            cairo_line_to(cr, x1, y + step / 2);
            // Stroked inside the loop because the round ends are filled. The stroke also empties
            // the path, so the next arc starts without a joining line.
            cairo_stroke(cr);
            cairo_arc(cr, x0, y, 5, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_arc(cr, x1, y + step / 2, 5, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    } else if (pattern == "folds") { // vertical cloth folds
        int n = 6;
        for (int i = 0; i < n; ++i) {
            double x = -w / 2 + w * (i + 0.5) / n;
            // Every fold has its own gradient, clear at both sides and strongest in the middle, so
            // neighbouring strips meet without a visible seam.
            cairo_pattern_t* g = cairo_pattern_create_linear(x - w / n / 2, 0, x + w / n / 2, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, pc.r, pc.g, pc.b, 0);
            cairo_pattern_add_color_stop_rgba(g, 0.5, pc.r, pc.g, pc.b, pc.a);
            cairo_pattern_add_color_stop_rgba(g, 1, pc.r, pc.g, pc.b, 0);
            cairo_set_source(cr, g);
            cairo_rectangle(cr, x - w / n / 2, -h / 2, w / n, h);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    } else if (pattern == "holes") {
        double step = 22;
        for (double y = -h / 2 + step; y < h / 2 - step / 2; y += step)
            for (double x = -w / 2 + step; x < w / 2 - step / 2; x += step) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, y, 3, 0, 2 * M_PI);
            }
        cairo_fill(cr);
    } else if (pattern == "shine") {
        // Uses white whatever pc is. The gradient reaches zero at the centre line and stays there,
        // so only the upper half of the rounded band shows, starting at an alpha of about 0.2.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, -h / 2, 0, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.45);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
        cairo_set_source(cr, g);
        roundRect(cr, w * 0.8, h * 0.45, std::min(w, h) * 0.2);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // Drops the clip and the pattern's line settings before the saved path is put back; drawOp
    // strokes that path next and needs the outline drawn without the clip. An unknown pattern name
    // draws nothing.
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_append_path(cr, shape);
    cairo_path_destroy(shape);
}

// Icons drawn into a square of side s centred on the origin, in the current source colour.
void drawGlyph(cairo_t* cr, const std::string& g, double s, const Rgba& c) {
    // Line cap, line join and colour stay changed on return, so drawOp wraps the call in save and
    // restore. Some glyphs, such as the flags and the screw, set colours of their own and ignore
    // c. An unknown name draws nothing.
    setColor(cr, c);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double h = s / 2;
    if (g == "home") {
        polygon(cr, {{0, -h}, {h, -h * 0.05}, {h * 0.7, -h * 0.05}, {h * 0.7, h}, {-h * 0.7, h}, {-h * 0.7, -h * 0.05},
                     {-h, -h * 0.05}});
        cairo_fill(cr);
    } else if (g == "gear") {
        gearPath(cr, s, s, 8);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 0, 0, h * 0.35, 2 * M_PI, 0);
        // The inner circle becomes a hole under the even-odd rule. The rule is then set back to
        // cairo's default, so that later fills are not affected.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    } else if (g == "close") {
        cairo_set_line_width(cr, s * 0.2);
        cairo_move_to(cr, -h * 0.7, -h * 0.7);
        cairo_line_to(cr, h * 0.7, h * 0.7);
        cairo_move_to(cr, h * 0.7, -h * 0.7);
        cairo_line_to(cr, -h * 0.7, h * 0.7);
        cairo_stroke(cr);
    } else if (g == "arrow_left") {
        shapePath(cr, "arrow", s, s * 0.9, 0);
        cairo_fill(cr);
    } else if (g == "play") {
        polygon(cr, {{-h * 0.6, -h * 0.85}, {h * 0.9, 0}, {-h * 0.6, h * 0.85}});
        cairo_fill(cr);
    } else if (g == "replay" || g == "reload") {
        cairo_set_line_width(cr, s * 0.16);
        // Sweeps from -63 to 261 degrees, which leaves a gap of 36 degrees near the top. The
        // arrowhead is placed at the starting angle, on the same radius.
        cairo_arc(cr, 0, 0, h * 0.65, -M_PI * 0.35, M_PI * 1.45);
        cairo_stroke(cr);
        double a = -M_PI * 0.35;
        double ax = std::cos(a) * h * 0.65, ay = std::sin(a) * h * 0.65;
        polygon(cr, {{ax - h * 0.35, ay - h * 0.1}, {ax + h * 0.3, ay - h * 0.35}, {ax + h * 0.15, ay + h * 0.35}});
        cairo_fill(cr);
    } else if (g == "star") {
        starPath(cr, s, s, 5, 0.45);
        cairo_fill(cr);
    } else if (g == "music" || g == "music_off") {
        cairo_set_line_width(cr, s * 0.1);
        cairo_move_to(cr, -h * 0.15, h * 0.55);
        cairo_line_to(cr, -h * 0.15, -h * 0.75);
        cairo_line_to(cr, h * 0.6, -h * 0.95);
        cairo_line_to(cr, h * 0.6, h * 0.35);
        cairo_stroke(cr);
        // The note head is a circle widened by 1.3 under a temporary transform; the path keeps its
        // place after the restore and is then filled.
        cairo_save(cr);
        cairo_translate(cr, -h * 0.38, h * 0.58);
        cairo_scale(cr, 1.3, 1);
        cairo_arc(cr, 0, 0, h * 0.2, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, h * 0.37, h * 0.38);
        cairo_scale(cr, 1.3, 1);
        cairo_arc(cr, 0, 0, h * 0.2, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
        if (g == "music_off") {
            cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 1);
            cairo_set_line_width(cr, s * 0.14);
            cairo_move_to(cr, -h * 0.9, -h * 0.9);
            cairo_line_to(cr, h * 0.9, h * 0.9);
            cairo_stroke(cr);
        }
    } else if (g == "check") {
        cairo_set_line_width(cr, s * 0.18);
        cairo_move_to(cr, -h * 0.7, 0);
        cairo_line_to(cr, -h * 0.15, h * 0.55);
        cairo_line_to(cr, h * 0.75, -h * 0.6);
        cairo_stroke(cr);
    } else if (g == "envelope") {
        cairo_rectangle(cr, -h * 0.9, -h * 0.6, s * 0.9, s * 0.6);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_set_line_width(cr, s * 0.05);
        cairo_move_to(cr, -h * 0.9, -h * 0.6);
        cairo_line_to(cr, 0, h * 0.1);
        cairo_line_to(cr, h * 0.9 - s * 0.0, -h * 0.6);
        cairo_stroke(cr);
    } else if (g == "bag") {
        cairo_set_line_width(cr, s * 0.08);
        cairo_arc(cr, 0, -h * 0.35, h * 0.35, M_PI, 2 * M_PI);
        cairo_stroke(cr);
        shapePath(cr, "trapezoid_down", s * 0.9, s * 0.65, 0);
        cairo_save(cr);
        cairo_restore(cr);
        cairo_new_path(cr);
        polygon(cr, {{-h * 0.75, -h * 0.3}, {h * 0.75, -h * 0.3}, {h * 0.9, h * 0.9}, {-h * 0.9, h * 0.9}});
        cairo_fill(cr);
    } else if (g == "hand") { // a hand whose index finger points right
        roundRect(cr, s * 0.45, s * 0.5, s * 0.12);
        cairo_save(cr);
        cairo_translate(cr, -h * 0.45, h * 0.1);
        cairo_restore(cr);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, h * 0.45, -h * 0.3);
        // roundRect works around the origin, so the finger is moved there first: centred at 0.45 h
        // and 1.1 h long, it ends at the right edge of the square.
        roundRect(cr, s * 0.55, s * 0.16, s * 0.08);
        cairo_restore(cr);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, -h * 0.1, -h * 0.55);
        roundRect(cr, s * 0.22, s * 0.2, s * 0.08);
        cairo_restore(cr);
        cairo_fill(cr);
    } else if (g == "screw") {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        cairo_set_line_width(cr, s * 0.14);
        cairo_move_to(cr, -h * 0.6, 0);
        cairo_line_to(cr, h * 0.6, 0);
        cairo_move_to(cr, 0, -h * 0.6);
        cairo_line_to(cr, 0, h * 0.6);
        cairo_stroke(cr);
    } else if (g == "flag_id") {
        cairo_set_source_rgba(cr, 0.86, 0.1, 0.15, 1);
        cairo_rectangle(cr, -h, -h * 0.65, s, h * 0.65);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_rectangle(cr, -h, 0, s, h * 0.65);
        cairo_fill(cr);
    } else if (g == "flag_en") {
        cairo_set_source_rgba(cr, 0.1, 0.2, 0.55, 1);
        cairo_rectangle(cr, -h, -h * 0.65, s, s * 0.65);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_width(cr, s * 0.14);
        cairo_move_to(cr, -h, -h * 0.65);
        cairo_line_to(cr, h, h * 0.65);
        cairo_move_to(cr, h, -h * 0.65);
        cairo_line_to(cr, -h, h * 0.65);
        cairo_stroke(cr);
        cairo_set_source_rgba(cr, 0.85, 0.1, 0.15, 1);
        // Drawn last so that the upright cross lies over the white diagonals.
        cairo_rectangle(cr, -h, -h * 0.12, s, h * 0.24);
        cairo_rectangle(cr, -h * 0.12, -h * 0.65, h * 0.24, s * 0.65);
        cairo_fill(cr);
    } else if (g == "face") {
        cairo_arc(cr, 0, 0, h * 0.9, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.2, 0.15, 0.1, 1);
        cairo_arc(cr, -h * 0.32, -h * 0.15, h * 0.12, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, h * 0.32, -h * 0.15, h * 0.12, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.06);
        // From 27 to 153 degrees the arc passes through its lowest point, since y points down, and
        // so reads as a smile.
        cairo_arc(cr, 0, h * 0.1, h * 0.4, M_PI * 0.15, M_PI * 0.85);
        cairo_stroke(cr);
    } else if (g == "smile") { // mouth only
        cairo_set_line_width(cr, s * 0.12);
        cairo_arc(cr, 0, -h * 0.3, h * 0.7, M_PI * 0.2, M_PI * 0.8);
        cairo_stroke(cr);
    } else if (g == "pupil") {
        cairo_arc(cr, h * 0.1, h * 0.1, h * 0.45, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        cairo_arc(cr, -h * 0.05, -h * 0.08, h * 0.14, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (g == "spark") {
        starPath(cr, s, s, 4, 0.25);
        cairo_fill(cr);
    } else if (g == "heart") {
        cairo_move_to(cr, 0, h * 0.8);
        // Two mirrored curves: from the bottom tip up the left side to the notch, then down the
        // right side to the tip again.
        cairo_curve_to(cr, -h * 1.4, -h * 0.2, -h * 0.5, -h * 1.1, 0, -h * 0.35);
        cairo_curve_to(cr, h * 0.5, -h * 1.1, h * 1.4, -h * 0.2, 0, h * 0.8);
        cairo_fill(cr);
    } else if (g == "spinner") {
        cairo_set_line_width(cr, s * 0.12);
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            // Alpha rises from 0.25 on the first spoke to 1 on the eighth, so every spoke needs
            // its own stroke.
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * (0.25 + 0.75 * i / 7.0));
            cairo_move_to(cr, std::cos(a) * h * 0.45, std::sin(a) * h * 0.45);
            cairo_line_to(cr, std::cos(a) * h * 0.9, std::sin(a) * h * 0.9);
            cairo_stroke(cr);
        }
    } else if (g == "bolt") { // lightning
        polygon(cr, {{h * 0.2, -h}, {-h * 0.6, h * 0.15}, {-h * 0.05, h * 0.15}, {-h * 0.25, h}, {h * 0.6, -h * 0.2},
                     {h * 0.05, -h * 0.2}});
        cairo_fill(cr);
    }
}

// Adds the text, centred on the origin, to the path without painting it, so the caller can stroke
// and fill the same outlines. The font face must be selected before the call because the measuring
// depends on it.
void fitText(cairo_t* cr, const std::string& str, double w, double h, double size) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = str.find('\n', start)) != std::string::npos; start = p + 1) lines.push_back(str.substr(start, p - start));
    // The rest after the last newline is added in any case, so there is at least one line and the
    // division below is sound.
    lines.push_back(str.substr(start));
    // No size given: two lines in a box 100 high start at 35.
    if (size <= 0) size = h * 0.7 / lines.size();
    for (; size > 4; size *= 0.93) {
        cairo_set_font_size(cr, size);
        double maxW = 0;
        for (const auto& l : lines) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, l.c_str(), &e);
            maxW = std::max(maxW, e.x_advance);
        }
        if (maxW <= w * 0.92 && size * 1.15 * lines.size() <= h * 0.98) break;
    }
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double lineH = size * 1.15;
    // The centre of the first line: two lines at size 35 are 40.25 apart and sit at -20.125 and
    // 20.125.
    double y0 = -lineH * lines.size() / 2 + lineH / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, lines[i].c_str(), &e);
        // cairo places text by its baseline; half of ascent minus descent moves it down so that
        // the letters are centred on the line.
        cairo_move_to(cr, -e.x_advance / 2, y0 + i * lineH + (fe.ascent - fe.descent) / 2);
        cairo_text_path(cr, lines[i].c_str());
    }
}

// Makes a new surface of the same size where the solid pixels of src become fill, with a dashed
// edge. src must be an ARGB32 image surface and still belongs to the caller.
cairo_surface_t* silhouette(cairo_surface_t* src, const Rgba& fill, const Rgba& edge, int radius) {
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(src);
    const unsigned char* sp = cairo_image_surface_get_data(src);
    const int ss = cairo_image_surface_get_stride(src);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dp = cairo_image_surface_get_data(dst);
    const int ds = cairo_image_surface_get_stride(dst);
    auto alpha = [&](int x, int y) -> int {
        // Outside counts as transparent, so a picture that touches its border gets an edge there
        // too.
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return reinterpret_cast<const uint32_t*>(sp + y * ss)[x] >> 24;
    };
    auto pack = [](const Rgba& c) -> uint32_t {
        // ARGB32 holds colours already multiplied by alpha: white at 0.95 becomes 242 in all four
        // channels.
        uint32_t a = static_cast<uint32_t>(std::lround(c.a * 255));
        auto ch = [&](double v) { return static_cast<uint32_t>(std::lround(v * c.a * 255)); };
        return (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
    };
    const uint32_t fillPx = pack(fill), edgePx = pack(edge);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(dp + y * ds);
        for (int x = 0; x < w; ++x) {
            row[x] = 0;
            // Pixels below an alpha of 100 out of 255 count as empty, which drops the faint rim
            // left by antialiasing and soft shadows.
            if (alpha(x, y) < 100) continue;
            // A pixel is on the edge when an empty one lies within radius of it, so the edge grows
            // inwards and the silhouette keeps its size. Along the dashes, x + y from 0 to 17
            // takes the edge colour and 18 to 26 the fill.
            bool isEdge = false;
            for (int dy = -radius; dy <= radius && !isEdge; ++dy)
                for (int dx = -radius; dx <= radius && !isEdge; ++dx)
                    if (dx * dx + dy * dy <= radius * radius && alpha(x + dx, y + dy) < 100) isEdge = true;
            // Dashed border: every third stretch of the edge is left out.
            row[x] = (isEdge && ((x + y) / 9) % 3 != 2) ? edgePx : fillPx;
        }
    }
    // Tells cairo that the pixels were changed behind its back; without it, later drawing could
    // use stale contents.
    cairo_surface_mark_dirty(dst);
    return dst;
}

// What drawOp needs to draw other pictures. It only refers to the manifest and error string of the
// renderImage call that made it, and depth is that picture's own level.
struct Ctx {
    const Manifest& manifest;
    std::string& error;
    int depth;
};

bool drawOp(cairo_t* cr, const Value& op, double cw, double ch, double scale, Ctx& ctx);

cairo_surface_t* renderNamed(const Manifest& m, const std::string& name, double scale, std::string& error, int depth) {
    const Item* it = m.findByOutput(name);
    if (!it || it->kind != ItemKind::Image) {
        error = "no image named '" + name + "' in the manifest";
        return nullptr;
    }
    // The extra level is what ends a picture that refers to itself, directly or through others.
    return renderImage(m, *it->recipe, scale, error, depth + 1);
}

// Draws one operation around its centre (x, y), by default the middle of the canvas. The parts are
// painted in a fixed order, shape, line, glyph, text, then pictures, each over the one before.
// Every way out must pop the group and restore the state, or the following layers would be drawn
// into the wrong target.
bool drawOp(cairo_t* cr, const Value& op, double cw, double ch, double scale, Ctx& ctx) {
    const double x = num(op, "x", cw / 2), y = num(op, "y", ch / 2);
    // Without a size the operation fills the canvas except for the margin: 196 wide on a canvas of
    // 200.
    const double w = num(op, "w", cw - 2 * num(op, "margin", 2)), h = num(op, "h", ch - 2 * num(op, "margin", 2));
    const double opacity = num(op, "opacity", 1);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, num(op, "rot", 0) * M_PI / 180);
    // Applied after the rotation, so it mirrors the operation along its own axis; text is mirrored
    // as well.
    if (op.HasMember("flip") && op["flip"].IsBool() && op["flip"].GetBool()) cairo_scale(cr, -1, 1);
    // Everything is collected in a group so that opacity acts once on the finished result; parts
    // that overlap would otherwise shine through each other.
    cairo_push_group(cr);

    const std::string shape = text(op, "shape");
    if (!shape.empty()) {
        Rgba fill{0.6, 0.6, 0.6, 1};
        color(op, "fill", fill);
        // The defaults for the lower colour and the outline derive from fill, so the recipe's fill
        // has to be read first.
        Rgba fill2 = shade(fill, 0.72);
        color(op, "fill2", fill2);
        Rgba stroke = shade(fill, 0.5);
        color(op, "stroke", stroke);
        const double lw = num(op, "lw", std::max(2.0, std::min(w, h) * 0.04));
        // A stroke lies half outside its path. Taking lw off keeps the outline within w × h: at a
        // width of 100 with lw 4, the path is 96 wide and the outline ends at 50 on either side.
        if (!shapePath(cr, shape, w - lw, h - lw, num(op, "r", 0))) {
            ctx.error = "unknown shape '" + shape + "'";
            cairo_pattern_destroy(cairo_pop_group(cr));
            cairo_restore(cr);
            return false;
        }
        cairo_pattern_t* g = cairo_pattern_create_linear(0, -h / 2, 0, h / 2);
        Rgba top = shade(fill, 1.18);
        cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
        cairo_pattern_add_color_stop_rgba(g, 0.55, fill.r, fill.g, fill.b, fill.a);
        cairo_pattern_add_color_stop_rgba(g, 1, fill2.r, fill2.g, fill2.b, fill2.a);
        cairo_set_source(cr, g);
        // The path is kept, because the pattern is clipped to it and the outline is stroked along
        // it.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        const std::string pattern = text(op, "pattern");
        if (!pattern.empty()) {
            Rgba pc = shade(fill, 0.8);
            color(op, "pcolor", pc);
            drawPattern(cr, pattern, w, h, pc);
        }
        if (lw > 0) {
            setColor(cr, stroke);
            cairo_set_line_width(cr, lw);
            cairo_stroke(cr);
        }
        // With an lw of 0 the path is still there and would become part of the next drawing.
        cairo_new_path(cr);
    }
    if (op.HasMember("polyline") && op["polyline"].IsArray()) {
        const auto& pts = op["polyline"];
        // Builds and strokes the whole line on each call, since a stroke consumes the path.
        auto stroke = [&](double lwid, const Rgba& c) {
            setColor(cr, c);
            cairo_set_line_width(cr, lwid);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            bool first = true;
            for (const auto& p : pts.GetArray()) {
                if (!p.IsArray() || p.Size() < 2) continue;
                // Points are given in canvas coordinates, while the origin has been moved to (x,
                // y), so that is taken off again. Both entries must be numbers.
                double px = p[0].GetDouble() - x, py = p[1].GetDouble() - y;
                if (first) cairo_move_to(cr, px, py);
                else cairo_line_to(cr, px, py);
                first = false;
            }
            cairo_stroke(cr);
        };
        const double lwid = num(op, "lw", 12);
        Rgba c{0.2, 0.4, 0.25, 1}, glow, edge;
        color(op, "color", c);
        // Goes from the widest to the narrowest so that each stays visible around the next: with
        // the default of 12 the widths are 26.4, 18 and 12.
        if (color(op, "glow", glow)) stroke(lwid * 2.2, glow);
        if (color(op, "edge", edge)) stroke(lwid + 6, edge);
        stroke(lwid, c);
    }
    const std::string glyph = text(op, "glyph");
    if (!glyph.empty()) {
        Rgba gc{1, 1, 1, 1};
        color(op, "gcolor", gc);
        cairo_save(cr);
        cairo_translate(cr, num(op, "gx", 0), num(op, "gy", 0));
        // The glyph takes 55% of the shorter side unless gscale says otherwise, and gx and gy
        // shift it from the centre of the operation.
        drawGlyph(cr, glyph, std::min(w, h) * num(op, "gscale", 0.55), gc);
        cairo_restore(cr);
    }
    std::string label = text(op, "text");
    if (label.empty()) label = text(op, "label");
    if (!label.empty()) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               text(op, "weight") == "normal" ? CAIRO_FONT_WEIGHT_NORMAL : CAIRO_FONT_WEIGHT_BOLD);
        cairo_save(cr);
        cairo_translate(cr, num(op, "tx", 0), num(op, "ty", 0));
        const double tw = num(op, "tw", w * 0.9), th = num(op, "th", h * 0.8);
        fitText(cr, label, tw, th, num(op, "size", 0));
        Rgba outline;
        if (color(op, "tstroke", outline)) {
            setColor(cr, outline);
            cairo_set_line_width(cr, num(op, "tlw", 6));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // Stroked first and then covered by the fill, so only the outer half shows: a tlw of 6
            // gives a rim of 3 and does not thin the letters.
            cairo_stroke_preserve(cr);
        }
        Rgba tc{1, 1, 1, 1};
        color(op, "color", tc);
        setColor(cr, tc);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    for (const char* refKey : {"image", "outline"}) {
        const std::string ref = text(op, refKey);
        if (ref.empty()) continue;
        const double s = num(op, "scale", 1);
        // Rendered at the final pixel size instead of being enlarged afterwards, so it stays
        // sharp.
        cairo_surface_t* child = renderNamed(ctx.manifest, ref, scale * s, ctx.error, ctx.depth);
        if (!child) {
            cairo_pattern_destroy(cairo_pop_group(cr));
            cairo_restore(cr);
            return false;
        }
        if (std::string(refKey) == "outline") {
            Rgba fill{0.08, 0.12, 0.2, 0.4}, edge{1, 1, 1, 0.95};
            color(op, "fill", fill);
            color(op, "edge", edge);
            // The edge width is in recipe units and is turned into pixels here, with at least 2.
            // The silhouette is a new surface, so the child is released and replaced.
            cairo_surface_t* sil = silhouette(child, fill, edge, std::max(2, static_cast<int>(num(op, "edgew", 3) * scale)));
            cairo_surface_destroy(child);
            child = sil;
        }
        const double iw = cairo_image_surface_get_width(child), ih = cairo_image_surface_get_height(child);
        cairo_save(cr);
        // Undoes the canvas scale so that one child pixel falls on one target pixel. At scale 2, a
        // picture 100 wide with an op scale of 0.5 has 100 pixels and covers 50 units.
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, child, -iw / 2, -ih / 2);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(child);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
    return true;
}

} // namespace

// Finds the size in recipe units without drawing. It is also the one place that checks the depth,
// and renderImage calls it first, so circular references end here with an error.
bool imageSize(const Manifest& m, const Value& recipe, int& w, int& h, std::string& error, int depth) {
    if (depth > 8) {
        error = "image references nest too deep";
        return false;
    }
    const std::string of = text(recipe, "outline_of");
    // An outline without a width of its own takes the size of the picture it refers to, which may
    // be an outline in turn.
    if (!of.empty() && !recipe.HasMember("w")) {
        const Item* it = m.findByOutput(of);
        if (!it || it->kind != ItemKind::Image) {
            error = "no image named '" + of + "' in the manifest";
            return false;
        }
        return imageSize(m, *it->recipe, w, h, error, depth + 1);
    }
    // Fractions are cut off, and a missing or mistyped value becomes 0 and is refused below.
    w = static_cast<int>(num(recipe, "w", 0));
    h = static_cast<int>(num(recipe, "h", 0));
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        error = "an image needs a size \"w\" × \"h\" between 1 and 4096";
        return false;
    }
    return true;
}

// Returns a surface of the size times scale in pixels, or null with error set.
cairo_surface_t* renderImage(const Manifest& m, const Value& recipe, double scale, std::string& error, int depth) {
    int w = 0, h = 0;
    if (!imageSize(m, recipe, w, h, error, depth)) return nullptr;
    // Rounded up so that no part is cut off: 33 units at scale 1.5 need 50 pixels. A tiny scale
    // still gives one pixel.
    const int pw = std::max(1, static_cast<int>(std::ceil(w * scale))), ph = std::max(1, static_cast<int>(std::ceil(h * scale)));
    const std::string of = text(recipe, "outline_of");
    // Such a recipe is finished here: background, own drawing and layers are not looked at.
    if (!of.empty()) {
        cairo_surface_t* src = renderNamed(m, of, scale, error, depth);
        if (!src) return nullptr;
        Rgba fill{0.08, 0.12, 0.2, 0.4}, edge{1, 1, 1, 0.95};
        color(recipe, "fill", fill);
        color(recipe, "edge", edge);
        cairo_surface_t* sil = silhouette(src, fill, edge, std::max(2, static_cast<int>(num(recipe, "edgew", 3) * scale)));
        cairo_surface_destroy(src);
        return sil;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    // From here on all drawing is in recipe units, whatever the pixel size.
    cairo_scale(cr, scale, scale);
    Rgba bg;
    // Without a background the surface stays transparent, as cairo creates it.
    if (color(recipe, "bg", bg)) {
        setColor(cr, bg);
        cairo_paint(cr);
    }
    Ctx ctx{m, error, depth};
    bool ok = true;
    // The recipe can be an operation itself, and then lies beneath its layers. An "image" or
    // "outline" key alone does not count here; those belong in a layer.
    if (recipe.HasMember("shape") || recipe.HasMember("glyph") || recipe.HasMember("text") || recipe.HasMember("polyline") ||
        recipe.HasMember("label"))
        ok = drawOp(cr, recipe, w, h, scale, ctx);
    if (ok && recipe.HasMember("layers") && recipe["layers"].IsArray())
        for (const auto& op : recipe["layers"].GetArray()) {
            if (!op.IsObject()) continue;
            // Layers are painted in the order of the array, and the first failure ends the
            // picture, so no incomplete one is returned.
            if (!(ok = drawOp(cr, op, w, h, scale, ctx))) break;
        }
    cairo_destroy(cr);
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Completes pending drawing, as the caller may read the pixels directly.
    cairo_surface_flush(surface);
    return surface;
}

// Writes next to the target and renames at the end, so a failed write leaves a file already at
// path as it was. The surface still belongs to the caller.
bool writePng(cairo_surface_t* surface, const std::string& path, std::string& error) {
    const std::string tmp = path + ".tmp";
    if (!makeParentDirs(path, error)) return false;
    if (cairo_surface_write_to_png(surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + tmp;
        return false;
    }
    return renameInto(tmp, path, error);
}

} // namespace restool
