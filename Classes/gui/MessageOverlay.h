#pragma once
// A small modal notice: Diza beside a panel with a bold title and message, over a darkened
// screen. Built and removed by ZeltoGUI (showMessageOverlay, hideMessageOverlay); at most one
// exists. It takes every touch while shown; a tap removes it only when it has no timer
// (duration 0), the back key always does, and a timer removes it after `duration` seconds.
#include <string>

#include "engine/events/EventListener.h"
#include "engine/scene/Scene.h"

class MessageOverlay : public eng::Layer {
public:
    // Content of the overlay being built (class-wide; reset whenever an overlay goes).
    static std::string messageTitle;
    static std::string message;
    static float duration;
    // The three members back to their launch values.
    static void reset();

    static MessageOverlay* create();
    bool init() override;
};
