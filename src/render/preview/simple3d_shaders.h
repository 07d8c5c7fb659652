#pragma once

// The GLSL sources of the preview's seven program kinds.

namespace Simple3D {

struct programSources {
    const char* vertex;
    const char* fragment;
};

// Kind 0 to 6; any other kind gives kind 0's.
programSources getProgramSources(int kind);

} // namespace Simple3D
