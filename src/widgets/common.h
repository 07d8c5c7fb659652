#pragma once

// Shared vocabulary of the widget toolkit: small vectors, colours, cursors, key and
// modifier codes, and the icon code points the toolkit draws with the "icons" font.
// Points are in view pixels with the origin at the top left, y down.

#include <Eigen/Core>

#include <cstdint>
#include <string>

struct NVGcontext;
struct NVGcolor;

namespace nanogui {

using Vector2i = Eigen::Vector2i;
using Vector2f = Eigen::Vector2f;
using Vector3f = Eigen::Vector3f;
using Vector4f = Eigen::Vector4f;

// RGBA with float components 0..1 (integer constructors take 0..255).
class Color : public Eigen::Vector4f {
public:
    Color() : Eigen::Vector4f(0.f, 0.f, 0.f, 0.f) {}
    Color(const Eigen::Vector4f& v) : Eigen::Vector4f(v) {}
    Color(float r, float g, float b, float a) : Eigen::Vector4f(r, g, b, a) {}
    Color(int r, int g, int b, int a) : Eigen::Vector4f(r / 255.f, g / 255.f, b / 255.f, a / 255.f) {}
    // Grey level and alpha.
    Color(float intensity, float alpha) : Eigen::Vector4f(intensity, intensity, intensity, alpha) {}
    Color(int intensity, int alpha) : Color(intensity, intensity, intensity, alpha) {}

    float& r() { return x(); }
    float r() const { return x(); }
    float& g() { return y(); }
    float g() const { return y(); }
    float& b() { return z(); }
    float b() const { return z(); }
    float& a() { return w(); }
    float a() const { return w(); }

    operator NVGcolor() const;
};

// What the host may show as the pointer over a widget.
enum class Cursor { Arrow = 0, IBeam, Crosshair, Hand, HResize, VResize };

// Key codes, actions and modifiers as the host hands them to the screen.
namespace key {
constexpr int Space = 32;
constexpr int Escape = 256;
constexpr int Enter = 257;
constexpr int Tab = 258;
constexpr int Backspace = 259;
constexpr int Delete = 261;
constexpr int Right = 262;
constexpr int Left = 263;
constexpr int Down = 264;
constexpr int Up = 265;
constexpr int Home = 268;
constexpr int End = 269;
constexpr int KeypadEnter = 3;
constexpr int A = 'A', C = 'C', V = 'V', X = 'X';

constexpr int Release = 0;
constexpr int Press = 1;
constexpr int Repeat = 2;

// Modifiers travel as one value: Control (or the Command key) wins over Shift.
constexpr int ShiftModifier = 340;
constexpr int ControlModifier = 341;
inline bool shiftHeld(int modifiers) { return modifiers == ShiftModifier; }
inline bool controlHeld(int modifiers) { return modifiers == ControlModifier; }
} // namespace key

// Icon code points of the "icons" font used by the toolkit's own widgets.
namespace icon {
constexpr int Check = 0x2713;
constexpr int ChevronRight = 0x25B8;
constexpr int ChevronLeft = 0x25C2;
constexpr int ChevronDown = 0x25BE;
constexpr int ChevronUp = 0x25B4;
constexpr int CaretRight = 0x25B8;
constexpr int CaretDown = 0x25BE;
constexpr int Info = 0x2139;
constexpr int Warning = 0x26A0;
constexpr int Cross = 0x2716;
constexpr int Help = 0x2753;
} // namespace icon

// An icon value below this is a vector image handle, at or above it a font code point.
constexpr int ImageIconLimit = 1024;
inline bool nvgIsImageIcon(int value) { return value > 0 && value < ImageIconLimit; }
inline bool nvgIsFontIcon(int value) { return value >= ImageIconLimit; }

// UTF-8 text of one code point.
std::string utf8(int codepoint);
// Number of code points of UTF-8 text, and its first n code points.
size_t utf8Length(const std::string& text);
std::string utf8Prefix(const std::string& text, size_t n);

} // namespace nanogui
