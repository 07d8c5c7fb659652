#pragma once

// The fonts every vector-drawn view offers, read from the resource folder.

struct NVGcontext;

struct InterfaceFonts {
    int regular = -1; // handle of "regular"; -1 when the font could not be read
    int bold = -1;    // handle of "bold"
};

// Registers "Font-Regular.ttf" as "regular", "sans" and "icons" (symbols it lacks are drawn
// from our own outlines) and "Font-Bold.ttf" as "bold" and "sans-bold".
InterfaceFonts registerInterfaceFonts(NVGcontext* ctx);
