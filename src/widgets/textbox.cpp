/*
 * Edits a copy of the value until it is committed, and draws the field with its text, selection
 * and cursor. Gaining focus copies mValue into mValueTemp; keys change the copy, and Enter or
 * losing focus moves it back through focusEvent if the format and the callback allow. Mouse events
 * merely store positions, since locating characters takes a drawing context: draw measures the
 * glyphs, has updateCursor turn those positions into cursor and anchor, then scrolls by
 * mTextOffset. Cursor and anchor are byte offsets into mValueTemp, so code that changes the text
 * must adjust them as well.
 */
#include "widgets/textbox.h"

#include "render/vg/nanovg.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"
#include "widgets/widget_tab_manager.h"

#include <regex>

namespace nanogui {

namespace {

// UTF-8 bytes after the first of a character have 10 as their top two bits: in "é" (C3 A9), A9
// masked with C0 gives 80, while C3 gives C0.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Steps back at least one byte, then on over continuation bytes to the start of a character. In
// "aé" (3 bytes) position 3 goes to 2, a continuation byte, and ends at 1. From 0 the step gives
// -1, which the final max turns back into 0.
int previousCharacter(const std::string& s, int pos)
{
    do
        --pos;
    while (pos > 0 && isContinuation(s[size_t(pos)]));
    return std::max(pos, 0);
}

// The mirror of previousCharacter: in "aé" position 1 passes the continuation byte at 2 and ends
// at 3, the size. The result never exceeds the size, so it can serve as an insert or erase
// position.
int nextCharacter(const std::string& s, int pos)
{
    const int n = int(s.size());
    do
        ++pos;
    while (pos < n && isContinuation(s[size_t(pos)]));
    return std::min(pos, n);
}

} // namespace

TextBox::TextBox(Widget* parent, const std::string& value) : Widget(parent), mValue(value), mValueTemp(value)
{
    if (mTheme)
        mFontSize = mTheme->mTextBoxFontSize;
}

void TextBox::setEditable(bool editable)
{
    mEditable = editable;
    setCursor(editable ? Cursor::IBeam : Cursor::Arrow);
}

Vector2i TextBox::preferredSize(NVGcontext* ctx) const
{
    const float fs = float(fontSize());
    // The height follows the font alone, 28 for size 20. It is also added to the width below as
    // room around the text, so a value 50 wide without units or spinner asks for 78.
    Vector2i size(0, int(fs * 1.4f));
    float uw = 0;
    if (!mUnits.empty()) {
        nvgFontSize(ctx, fs);
        nvgFontFace(ctx, "sans");
        uw = nvgTextBounds(ctx, 0, 0, mUnits.c_str(), nullptr, nullptr);
    }
    const float sw = mSpinnable ? 14.f : 0.f;
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    // Measures the committed value, so typing does not change the size the box asks for.
    const float ts = nvgTextBounds(ctx, 0, 0, mValue.c_str(), nullptr, nullptr);
    size.x() = size.y() + int(ts + uw + sw);
    return size;
}

// The whole text has to match, not a part of it: "[0-9]*" refuses "12a". The pattern is compiled
// anew on each call, so setFormat needs no further step to take effect.
bool TextBox::checkFormat(const std::string& input) const
{
    if (mFormat.empty())
        return true;
    try {
        return std::regex_match(input, std::regex(mFormat));
    } catch (const std::regex_error&) {
        // A pattern that does not compile accepts everything rather than locking the box.
        return true;
    }
}

bool TextBox::mouseEnterEvent(const Vector2i& p, bool enter)
{
    Widget::mouseEnterEvent(p, enter);
    return true;
}

// The spinner is the strip 14 wide at the left edge, the same width draw reserves for the arrows.
// The position is in the parent's coordinates, hence the subtraction. In a box 28 high, rows 0 to
// 13 are the top half and 14 to 27 the bottom.
TextBox::SpinArea TextBox::spinArea(const Vector2i& pos) const
{
    const Vector2i local = pos - mPos;
    if (local.x() < 0 || local.x() >= 14 || local.y() < 0 || local.y() >= mSize.y())
        return SpinArea::None;
    return local.y() < mSize.y() / 2 ? SpinArea::Top : SpinArea::Bottom;
}

bool TextBox::mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers)
{
    if (button == 0 && down && !mFocused) {
        // A press on the arrows must not take the focus, because the spinning below works only in
        // a box without it.
        if (!mSpinnable || spinArea(p) == SpinArea::None)
            requestFocus();
    }
    if (mEditable && focused()) {
        if (down) {
            mMouseDownPos = p;
            // Shift has to be remembered with the press: updateCursor decides at the next draw
            // whether to extend the selection, and by then the event is gone.
            mMouseDownModifier = modifiers;
        } else {
            // An x of -1 means nothing is pending. Clearing the drag position here is what ends a
            // drag, as updateCursor applies it again at each draw.
            mMouseDownPos = Vector2i(-1, -1);
            mMouseDragPos = Vector2i(-1, -1);
        }
        return true;
    }
    if (mSpinnable && !focused() && down && button == 0) {
        const SpinArea area = spinArea(p);
        if (area != SpinArea::None) {
            spin(area == SpinArea::Top ? 1 : -1);
            return true;
        }
    }
    return false;
}

bool TextBox::mouseMotionEvent(const Vector2i& p, const Vector2i&, int, int)
{
    mMousePos = p;
    return mEditable && focused();
}

bool TextBox::mouseDragEvent(const Vector2i& p, const Vector2i&, int, int)
{
    mMousePos = p;
    mMouseDragPos = p;
    return mEditable && focused();
}

bool TextBox::focusEvent(bool focused)
{
    Widget::focusEvent(focused);
    // Kept before anything changes, so that a refusal also undoes what the callback itself wrote
    // to mValue. The number boxes do write there, storing the clamped number during the callback.
    const std::string backup = mValue;
    if (mEditable) {
        if (focused) {
            mValueTemp = mValue;
            mCommitted = false;
            mCursorPos = 0;
        } else {
            // Text that fails the format leaves mValue as it was, and empty text becomes the
            // default value. The callback runs in either case, and also when nothing was edited.
            if (mValidFormat)
                mValue = mValueTemp.empty() ? mDefaultValue : mValueTemp;
            if (mCallback && !mCallback(mValue))
                mValue = backup;
            mValidFormat = true;
            mCommitted = true;
            mCursorPos = -1;
            mSelectionPos = -1;
            mTextOffset = 0;
        }
        // Empty text counts as valid even where the pattern demands a digit, as FloatBox's does;
        // otherwise clearing the box could not bring in the default value.
        mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp);
    }
    return true;
}

bool TextBox::keyboardEvent(int key, int, int action, int modifiers)
{
    if (!mEditable || !focused())
        return false;
    if (key == key::Tab && mTabManager) {
        // Acts on press and repeat; the release is swallowed too, so it is not offered on as an
        // unhandled key.
        if (action != key::Release)
            mTabManager->nextSwitchWidget();
        return true;
    }
    if (action != key::Press && action != key::Repeat)
        return true;

    const bool shift = key::shiftHeld(modifiers);
    const bool control = key::controlHeld(modifiers);
    const int size = int(mValueTemp.size());
    // The first move with Shift drops the anchor where the cursor stood, and further ones leave it
    // there: in "abc" from 1, two moves right give anchor 1 and cursor 3, selecting "bc". A move
    // without Shift drops the selection.
    const auto moveTo = [&](int pos) {
        if (shift) {
            if (mSelectionPos == -1)
                mSelectionPos = mCursorPos;
        } else {
            mSelectionPos = -1;
        }
        mCursorPos = pos;
    };

    switch (key) {
    case key::Left:
        moveTo(mCursorPos > 0 ? previousCharacter(mValueTemp, mCursorPos) : 0);
        break;
    case key::Right:
        moveTo(mCursorPos < size ? nextCharacter(mValueTemp, mCursorPos) : size);
        break;
    case key::Home: moveTo(0); break;
    case key::End: moveTo(size); break;
    case key::Backspace:
        // deleteSelection returns false for an empty selection as well, so an anchor lying on the
        // cursor does not swallow the key. After "aé" the erase takes both bytes of "é" and leaves
        // the cursor at 1.
        if (!deleteSelection() && mCursorPos > 0) {
            const int from = previousCharacter(mValueTemp, mCursorPos);
            mValueTemp.erase(size_t(from), size_t(mCursorPos - from));
            mCursorPos = from;
        }
        break;
    case key::Delete:
        // The size taken before the switch still holds here, since this test is reached only if no
        // selection was erased.
        if (!deleteSelection() && mCursorPos < size) {
            const int to = nextCharacter(mValueTemp, mCursorPos);
            mValueTemp.erase(size_t(mCursorPos), size_t(to - mCursorPos));
        }
        break;
    case key::Enter:
    case key::KeypadEnter:
        // Commits by the same path as losing the focus. The flag keeps a repeated Enter from
        // committing again, though the enter callback runs each time, after the commit, so it can
        // read the new value.
        if (!mCommitted)
            focusEvent(false);
        if (mEnterCallback)
            mEnterCallback();
        break;
    default:
        if (!control)
            break;
        if (key == key::A) {
            mCursorPos = size;
            mSelectionPos = 0;
        } else if (key == key::C) {
            copySelection();
        } else if (key == key::X) {
            // The copy must come first, as it reads the selected bytes that the next call erases.
            copySelection();
            deleteSelection();
        } else if (key == key::V) {
            deleteSelection();
            pasteFromClipboard();
        }
        break;
    }
    // Rechecked after any handled key, which also covers pasted text, as pasteFromClipboard does
    // no check itself.
    mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp);
    return true;
}

bool TextBox::keyboardCharacterEvent(unsigned int codepoint)
{
    if (!mEditable || !focused())
        return false;
    // Hosts hand some keys over as their control characters (return as 13); they are not text.
    if (codepoint < 0x20 || codepoint == 0x7F)
        return false;
    // Typing replaces the selection; this also leaves the cursor at the place where the new text
    // goes in.
    deleteSelection();
    const std::string text = utf8(int(codepoint));
    mValueTemp.insert(size_t(mCursorPos), text);
    // Advances by bytes, not characters: "é" moves the cursor by 2.
    mCursorPos += int(text.size());
    mValidFormat = mValueTemp.empty() || checkFormat(mValueTemp);
    return true;
}

bool TextBox::copySelection()
{
    // Without a selection the clipboard keeps what it held.
    if (mSelectionPos < 0 || mSelectionPos == mCursorPos)
        return false;
    ScreenX* s = screen();
    if (!s)
        return false;
    const int begin = std::min(mCursorPos, mSelectionPos), end = std::max(mCursorPos, mSelectionPos);
    s->setClipboardString(mValueTemp.substr(size_t(begin), size_t(end - begin)));
    return true;
}

void TextBox::pasteFromClipboard()
{
    ScreenX* s = screen();
    if (!s)
        return;
    std::string text = s->clipboardString();
    // One line only.
    const size_t end = text.find_first_of("\r\n");
    // Cuts at the first line break, so "ab\ncd" pastes "ab" and text starting with a break pastes
    // nothing.
    if (end != std::string::npos)
        text.resize(end);
    mValueTemp.insert(size_t(mCursorPos), text);
    mCursorPos += int(text.size());
}

// Tells whether any text went, not whether an anchor was set; the anchor is dropped either way.
// The cursor may lie on either side of it: anchor 5 and cursor 2 erase three bytes and leave the
// cursor at 2.
bool TextBox::deleteSelection()
{
    if (mSelectionPos < 0)
        return false;
    const int begin = std::min(mCursorPos, mSelectionPos), end = std::max(mCursorPos, mSelectionPos);
    mValueTemp.erase(size_t(begin), size_t(end - begin));
    mCursorPos = begin;
    mSelectionPos = -1;
    return begin != end;
}

// The glyphs point into mValueTemp's own buffer, so the text must not change between measuring and
// this call. An index at the end of the text has no glyph and gives lastx, the right edge.
float TextBox::cursorIndexToPosition(int index, float lastx, const NVGglyphPosition* glyphs, int size) const
{
    // Glyph positions are per code point; find the one starting at the byte index.
    const char* base = mValueTemp.c_str();
    for (int i = 0; i < size; ++i)
        if (glyphs[i].str - base >= index)
            return glyphs[i].x;
    return lastx;
}

// Picks the character boundary nearest to the position by comparing with the middle of each glyph.
// With glyphs at 10 and 20 and lastx 30, 14 gives the first character, 16 the second, and 26 the
// end of the text.
int TextBox::positionToCursorIndex(float posx, float lastx, const NVGglyphPosition* glyphs, int size) const
{
    const char* base = mValueTemp.c_str();
    if (size == 0 || posx < glyphs[0].x)
        return 0;
    for (int i = 0; i < size; ++i) {
        const float next = i + 1 < size ? glyphs[i + 1].x : lastx;
        if (posx < (glyphs[i].x + next) * 0.5f)
            return int(glyphs[i].str - base);
    }
    return int(mValueTemp.size());
}

void TextBox::updateCursor(float lastx, const NVGglyphPosition* glyphs, int size)
{
    // A press goes before a drag and is used up at once, so a drag in a later draw finds the
    // cursor at the pressed spot and takes that as its anchor.
    if (mMouseDownPos.x() != -1) {
        if (key::shiftHeld(mMouseDownModifier)) {
            if (mSelectionPos == -1)
                mSelectionPos = mCursorPos;
        } else {
            mSelectionPos = -1;
        }
        mCursorPos = positionToCursorIndex(float(mMouseDownPos.x()), lastx, glyphs, size);
        mMouseDownPos = Vector2i(-1, -1);
    } else if (mMouseDragPos.x() != -1) {
        if (mSelectionPos == -1)
            mSelectionPos = mCursorPos;
        mCursorPos = positionToCursorIndex(float(mMouseDragPos.x()), lastx, glyphs, size);
    }
    // An empty range is no selection; this covers a drag back to its start and selecting all of an
    // empty text.
    if (mCursorPos == mSelectionPos)
        mSelectionPos = -1;
}

void TextBox::draw(NVGcontext* ctx)
{
    Widget::draw(ctx);
    const Theme& t = *mTheme;
    const float x = float(mPos.x()), y = float(mPos.y()), w = float(mSize.x()), h = float(mSize.y());

    NVGpaint bg = nvgBoxGradient(ctx, x + 1, y + 2, w - 2, h - 2, 3, 4, Color(255, 16), Color(0, 0));
    NVGpaint fg = nvgBoxGradient(ctx, x + 1, y + 2, w - 2, h - 2, 3, 4, Color(150, 32), Color(0, 0));
    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 1, y + 2, w - 2, h - 2, 3);
    nvgFillColor(ctx, mEditable && focused() ? t.mTextBoxFillFocused : t.mTextBoxFill);
    nvgFill(ctx);
    // Fills the same path a second time, laying a translucent red or the shading over the base
    // colour.
    if (mEditable && focused() && !mValidFormat)
        nvgFillColor(ctx, Color(255, 0, 0, 60));
    else
        nvgFillPaint(ctx, mMouseFocus ? fg : bg);
    nvgFill(ctx);

    nvgBeginPath(ctx);
    nvgRoundedRect(ctx, x + 0.5f, y + 0.5f, w - 1, h - 1, 2.5f);
    nvgStrokeColor(ctx, mEditable && focused() ? t.mSelectionColor : t.mBorderDark);
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);

    const float fs = float(fontSize());
    nvgFontSize(ctx, fs);
    nvgFontFace(ctx, "sans");
    Vector2f drawPos(x, y + h * 0.5f + 1);
    const float xSpacing = h * 0.3f;
    float unitWidth = 0;
    if (!mUnits.empty()) {
        unitWidth = nvgTextBounds(ctx, 0, 0, mUnits.c_str(), nullptr, nullptr);
        nvgFillColor(ctx, Color(255, mEnabled ? 64 : 32));
        nvgTextAlign(ctx, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
        nvgText(ctx, x + w - xSpacing, drawPos.y(), mUnits.c_str(), nullptr);
        unitWidth += 2;
    }
    float spinWidth = 0;
    // The arrows show only without the focus, matching when mouseButtonEvent lets them spin. They
    // sit at a quarter and three quarters of the height, the middles of the halves spinArea tells
    // apart.
    if (mSpinnable && !focused()) {
        spinWidth = 14.f;
        nvgFontFace(ctx, "icons");
        nvgFontSize(ctx, fs * iconScale());
        nvgFillColor(ctx, mEnabled ? t.mTextColor : t.mDisabledTextColor);
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nvgText(ctx, x + 4, y + h * 0.25f + 1, utf8(icon::ChevronUp).c_str(), nullptr);
        nvgText(ctx, x + 4, y + h * 0.75f + 1, utf8(icon::ChevronDown).c_str(), nullptr);
        // Back to the text font, as the measuring and drawing below use whatever font is current.
        nvgFontSize(ctx, fs);
        nvgFontFace(ctx, "sans");
    }

    // The alignment set here also governs the measuring further down, so glyph positions agree
    // with the drawn text in all three cases.
    switch (mAlignment) {
    case Alignment::Left:
        nvgTextAlign(ctx, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        drawPos.x() += xSpacing + spinWidth;
        break;
    case Alignment::Right:
        nvgTextAlign(ctx, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
        drawPos.x() += w - unitWidth - xSpacing;
        break;
    case Alignment::Center:
        nvgTextAlign(ctx, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        drawPos.x() += w * 0.5f;
        break;
    }

    const bool editing = mEditable && focused();
    const std::string& shown = editing ? mValueTemp : mValue;
    const bool showPlaceholder = shown.empty() && !mPlaceholder.empty() && !editing;
    nvgFillColor(ctx, mEnabled && (!mCommitted || !shown.empty()) ? t.mTextColor : t.mDisabledTextColor);

    const float clipX = x + xSpacing + spinWidth - 1.f;
    // One pixel wider than the text area on both sides. For a box 100 by 20 without units or
    // spinner, the spacing is 6 and the clip runs from 5 to 95.
    const float clipWidth = w - unitWidth - spinWidth - 2 * xSpacing + 2.f;
    nvgSave(ctx);
    nvgIntersectScissor(ctx, clipX, y, clipWidth, h);

    // The position without scrolling, needed below to apply a changed offset without counting the
    // old one twice.
    const Vector2f oldDrawPos = drawPos;
    drawPos.x() += mTextOffset;

    if (!editing) {
        if (showPlaceholder) {
            nvgFillColor(ctx, t.mDisabledTextColor);
            nvgText(ctx, drawPos.x(), drawPos.y(), mPlaceholder.c_str(), nullptr);
        } else {
            nvgText(ctx, drawPos.x(), drawPos.y(), shown.c_str(), nullptr);
        }
        // Must match the nvgSave above on this early way out too, or the clip would carry over to
        // whatever is drawn next.
        nvgRestore(ctx);
        return;
    }

    float bounds[4];
    nvgTextBounds(ctx, drawPos.x(), drawPos.y(), mValueTemp.c_str(), nullptr, bounds);
    const float lineh = bounds[3] - bounds[1];
    // A character takes at least one byte, so the byte count is enough room; the extra entry keeps
    // the array from being empty.
    std::vector<NVGglyphPosition> glyphs(mValueTemp.size() + 1);
    const int count = nvgTextGlyphPositions(ctx, drawPos.x(), drawPos.y(), mValueTemp.c_str(), nullptr,
                                            glyphs.data(), int(glyphs.size()));
    // Has to run before the caret is located, and on glyphs measured with the current scrolling,
    // so that a click meets the characters where they were last shown.
    updateCursor(bounds[2], glyphs.data(), count);

    // Keep the cursor inside the visible part by shifting the text.
    float caretX = cursorIndexToPosition(mCursorPos, bounds[2], glyphs.data(), count);
    const float prevCaretX = caretX;
    // Brings the caret one pixel inside the edge: at 110 with the edge at 100, the offset drops by
    // 11 and the caret lands at 99.
    if (caretX > clipX + clipWidth)
        mTextOffset -= caretX - (clipX + clipWidth) + 1;
    if (caretX < clipX)
        mTextOffset += clipX - caretX + 1;
    // This sum is no position, as caretX already included the earlier offset. It serves the test
    // below, differing from the measured value when the text is scrolled, and caretX is then
    // measured again.
    caretX += mTextOffset;
    if (caretX != prevCaretX) {
        drawPos.x() = oldDrawPos.x() + mTextOffset;
        nvgTextBounds(ctx, drawPos.x(), drawPos.y(), mValueTemp.c_str(), nullptr, bounds);
        // The text is the same, so count still holds and only the positions are renewed.
        nvgTextGlyphPositions(ctx, drawPos.x(), drawPos.y(), mValueTemp.c_str(), nullptr, glyphs.data(),
                              int(glyphs.size()));
        caretX = cursorIndexToPosition(mCursorPos, bounds[2], glyphs.data(), count);
    }

    if (mSelectionPos > -1) {
        const float selX = cursorIndexToPosition(mSelectionPos, bounds[2], glyphs.data(), count);
        // The anchor may lie on either side of the caret. The rectangle is drawn before the text
        // so the characters stay on top.
        const float left = std::min(caretX, selX), right = std::max(caretX, selX);
        nvgBeginPath(ctx);
        nvgFillColor(ctx, Color(t.mSelectionColor.r(), t.mSelectionColor.g(), t.mSelectionColor.b(), 0.6f));
        nvgRect(ctx, left, drawPos.y() - lineh * 0.5f, right - left, lineh);
        nvgFill(ctx);
    }

    nvgFillColor(ctx, t.mTextColor);
    nvgText(ctx, drawPos.x(), drawPos.y(), mValueTemp.c_str(), nullptr);

    nvgBeginPath(ctx);
    nvgMoveTo(ctx, caretX, drawPos.y() - lineh * 0.5f);
    nvgLineTo(ctx, caretX, drawPos.y() + lineh * 0.5f);
    nvgStrokeColor(ctx, Color(255, 192, 0, 255));
    nvgStrokeWidth(ctx, 1.f);
    nvgStroke(ctx);
    nvgRestore(ctx);
}

} // namespace nanogui
