#pragma once
// Placeholder pictures drawn with cairo from an image recipe of the manifest.
//
// An image recipe has a canvas size "w" × "h" (pixels; y grows downwards, positions are centres),
// an optional "bg" colour, and drawing operations: the recipe itself when it has a "shape",
// "glyph", "text" or "polyline", then each entry of "layers". An operation may draw a shape
// (rect, round, circle, ellipse, pill, triangle, star, hexagon, diamond, trapezoid, curtain,
// gear, cylinder, arrow) with a gradient fill, an outline and a surface pattern; a glyph (icons
// such as home, gear, close, play, star); text that shrinks to fit; a polyline; another image
// of the manifest ("image") or its silhouette ("outline"). "outline_of": NAME makes the whole
// picture the silhouette of that image at its size.
#include <string>

#include <rapidjson/document.h>

typedef struct _cairo_surface cairo_surface_t;

namespace restool {

class Manifest;

// Renders the recipe at the given scale (1 = the recipe's own pixel size). The caller destroys the
// surface. Null with a message on failure.
cairo_surface_t* renderImage(const Manifest& manifest, const rapidjson::Value& recipe, double scale,
                             std::string& error, int depth = 0);

// The recipe's size in pixels at scale 1 (follows "outline_of" to its source).
bool imageSize(const Manifest& manifest, const rapidjson::Value& recipe, int& w, int& h, std::string& error,
               int depth = 0);

bool writePng(cairo_surface_t* surface, const std::string& path, std::string& error);

} // namespace restool
