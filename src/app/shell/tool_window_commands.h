#pragma once

// The main window's commands that show and hide its floating tool windows: the layer-order,
// layout graph and region node windows, the particle tool, the video post-process window and
// the capture windows. Main thread.

#include <string>

class meshGuideVideo;

// Shown floating over the main window, its node maps rebuilt and its drawing restarted; or,
// when shown, hidden with its drawing stopped.
void showAnimLayerOrderDialog(bool flag);
void openAnimLayerOrderTool();

// The same for the layout graph; hiding it shows every motor class on the canvas again.
void showAnimLayoutDialog(bool flag);
void openAnimLayoutTool();

// The region node window, modal over the main window, with the active clip's graph.
void showAnimRegionNodeTool();

// "Flow: Advanced Particle FX": the particle tool's window shown over the main window.
void showAnimParticlesTool();
// Closed when shown: its session ends and its drawing stops.
void closeAnimParticlesTool();

// Shown over the main window's canvas, its lock and character, with the video supersampling
// off; or hidden, its frames stopped.
void showVideoPostProcess(bool show);

// "Pose Capture Library", "Capture Animation" and "Apply Bone Tracking", each modal.
void openPoseCaptureWindow();
void openAnimCaptureWindow();
void openTrackBoneDialog();
// The capture list run modally; the name picked, or empty for none.
std::string pickAnimCaptureName();
// The motion capture window on the guide's movie.
void openMotionCaptureWindow(meshGuideVideo* guide);
// The motion capture tool floated and drawing, or closed; see AnimMocapWindowController.
void showAnimMocapDialog(bool show, bool reset);
