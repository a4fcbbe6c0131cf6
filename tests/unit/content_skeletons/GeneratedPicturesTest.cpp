// Pictures of the generated content set, read back from their PNGs: a patterned shape keeps the
// outline its recipe gives it.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
    int sum() const { return r + g + b; }
};

Rgb pixel(SDL_Surface* s, int x, int y) {
    Uint32 v = 0;
    std::memcpy(&v, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, s->format, &r, &g, &b, &a);
    return {r, g, b};
}

} // namespace

TEST(GeneratedPictures, StepSixRobotPanelsKeepTheirOutlineUnderTheRivets) {
    const char* bin = std::getenv("ZELTO_BINARY_DIR");
    fs::path gfx = fs::path(bin ? bin : ".") / "content" / "gen" / "gfx" / "TKB0700_SceneStep6Baterai";
    ASSERT_TRUE(fs::is_directory(gfx)) << "no generated content at " << gfx;
    for (int n = 1; n <= 5; ++n) {
        const fs::path file = gfx / ("BackgroundBatteryRobot" + std::to_string(n) + ".png");
        SCOPED_TRACE(file.filename().string());
        SDL_Surface* loaded = IMG_Load(file.c_str());
        ASSERT_TRUE(loaded) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->w, 1664);
        // The robot's panel, 900 x 700 about (832, 386), is outlined by a 14 wide stroke in the
        // panel's colour darkened: its left and right edges (x 382..396 and 1268..1282) are
        // clearly darker than both the page beside and the panel inside, halfway down.
        for (int y : {250, 300}) {
            const Rgb outsideL = pixel(s, 370, y), edgeL = pixel(s, 389, y), insideL = pixel(s, 410, y);
            const Rgb outsideR = pixel(s, 1294, y), edgeR = pixel(s, 1275, y), insideR = pixel(s, 1254, y);
            EXPECT_LT(edgeL.sum() + 60, outsideL.sum()) << "left edge at y " << y;
            EXPECT_LT(edgeL.sum() + 60, insideL.sum()) << "left edge at y " << y;
            EXPECT_LT(edgeR.sum() + 60, outsideR.sum()) << "right edge at y " << y;
            EXPECT_LT(edgeR.sum() + 60, insideR.sum()) << "right edge at y " << y;
        }
        SDL_FreeSurface(s);
    }
}
