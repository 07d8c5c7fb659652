#pragma once

// A full-width band across the middle of the view with a progress bar and a working
// message whose one lower-case letter walks along the text, drawn in a vector frame of
// its own. An empty text draws nothing.

#include <string>

struct NVGcontext;

void drawBusyBanner(const std::string& text, NVGcontext* ctx, int width, int height, float progress, float fontSize);

// The text as the banner shows it at a frame count: upper case except the character at
// (frame / 5) mod (length - 3), which keeps its case (all upper case for three
// characters or fewer).
std::string busyBannerText(const std::string& text, unsigned long frame);
