#pragma once
// The game's own cross-scene values.
class CustomVar {
public:
    static int ID_ROBOT;
    static int ID_SOLDER;
    static float offsetY;
    static int idBackgroundMusic;

    // Every member back to its launch value.
    static void reset();
};
