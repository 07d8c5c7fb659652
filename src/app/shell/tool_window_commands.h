#pragma once

// The main window's commands that show and hide its floating tool windows: the layer-order,
// layout graph and region node windows, the particle tool and the video post-process window.
// Main thread.

// Shown floating over the main window, its node maps rebuilt and its drawing restarted; or
// hidden, its drawing stopped.
void showAnimLayerOrderDialog(bool flag);
void openAnimLayerOrderTool();

// The same for the layout graph; hiding it shows every motor class on the canvas again.
void showAnimLayoutDialog(bool flag);
void openAnimLayoutTool();

// The region node window, modal over the main window, with the active clip's graph.
void showAnimRegionNodeTool();

// "Flow: Advanced Particle FX": the particle tool's window shown over the main window.
void showAnimParticlesTool();

// Shown over the main window's canvas, its lock and character, with the video supersampling
// off; or hidden, its frames stopped.
void showVideoPostProcess(bool show);
