#pragma once

// 8192 x 8192: a picture or movie frame beyond it is a damaged or hostile file, not artwork.
constexpr long long kMaxImagePixels = 8192LL * 8192LL;
// The limit as people read it.
constexpr const char* kMaxImageSideText = "8192 x 8192";
