#pragma once

// The main window's commands that show and hide the rig graph tools: the layer-order window,
// the layout graph window and the region node window. Main thread.

// Shown floating over the main window, its node maps rebuilt and its drawing restarted; or
// hidden, its drawing stopped.
void showAnimLayerOrderDialog(bool flag);
void openAnimLayerOrderTool();

// The same for the layout graph; hiding it shows every motor class on the canvas again.
void showAnimLayoutDialog(bool flag);
void openAnimLayoutTool();

// The region node window, modal over the main window, with the active clip's graph.
void showAnimRegionNodeTool();
