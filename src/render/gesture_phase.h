#pragma once

// The phases of a pointer gesture as a canvas hands them to the editors it draws.

// A button gesture: pressed, moved with the button held, released.
enum class gesturePhase { press, drag, release };

// The pointer without a button: it came into the canvas, moved over it, left it.
enum class hoverPhase { enter, move, leave };
