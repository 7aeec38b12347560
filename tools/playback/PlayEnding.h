// How a live play's window round ended: what the player reports, and why and how it stopped.
#pragma once

#include "tools/playback/RealtimePlayer.h"

struct PlayEnding {
    RealtimePlayer::Report report;
    bool closed = false;       // the window was closed
    bool displayLost = false;  // the X display went away
    int signal = 0;            // the interrupting signal that ended it, or 0
    bool bypassed = false;     // bypass was on at the end
    bool hadEditor = false;    // the window showed the plug-in's editor
    int idles = 0;             // the editor's idle calls
};
