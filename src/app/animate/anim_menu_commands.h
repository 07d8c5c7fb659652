#pragma once

// The main window's animation commands that run the dialogs of the timeline: the loop window,
// removing every motor key in a range, and the onion-skin settings. Main thread.

class animatePageHost;
class rigMotorEdits;

// Runs the loop window over the main window.
void openAnimLoopWindow(animatePageHost& host);
// Asks for a range, proposing the time range, and removes every key of the clip's motors on a
// whole frame in it, in one undo step; Cancel removes nothing.
void removeAllMotorKnotsInRange(animatePageHost& host, rigMotorEdits& rig);
// Shows the onion-skin settings with the canvas's present state.
void openGhostingWindow(animatePageHost& host);
