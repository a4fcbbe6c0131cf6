#pragma once
// The one reset of the game's global state: every owner of class-wide state back to its launch
// value, through the owner's own reset, then the application's wiring as GameApp installs it.
// For tests and the automation interface, between runs: no scene may be running on cached
// skeletons, no dialog open and no extraction under way.
class GameState {
public:
    static void reset();
};
