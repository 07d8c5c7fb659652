/*
 * Replaces Lua's find, match, gmatch and gsub with versions that count their matching work and
 * hand it to a charge, which can stop the script with an error. Each call sets up a match state on
 * its own stack, resets it for every start position and runs a recursive backtracking matcher.
 * That matcher and its helpers call each other: a helper that has to try several ways matches the
 * whole rest of the pattern itself. Captures live in the state, are undone when a branch fails and
 * must be pushed to Lua before the next reset. The charge travels as the first upvalue of every
 * function, including gmatch's iterator.
 */
#include "scene/script_patterns.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

// Errors leave these functions by the interpreter's long jump, so nothing on their stack may
// need a destructor.

namespace {

constexpr char kEscape = '%';
constexpr int kMaxCaptures = 32;
// Nesting of the matcher's recursion, as in the stock library.
constexpr int kMaxDepth = 200;
// Steps are handed to the charge in lots of this many.
constexpr std::size_t kChargeLot = 1024;

// Stand in for a capture's length while it is still open and for a capture that records only a
// position; a real length is never negative.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;

// prepare fills the pointers, the charge and the step count; restart sets level and depth, so both
// must run before a match. Ends are kept as pointers because subject and pattern may contain zero
// bytes. depth counts the nesting still allowed, level the captures opened so far.
struct matchState {
    const char* subjectStart;
    const char* subjectEnd;
    const char* patternEnd;
    lua_State* L;
    scriptCharge charge;
    std::size_t steps;
    int depth;
    int level;
    struct {
        const char* start;
        std::ptrdiff_t length;
    } capture[kMaxCaptures];
};

// Calls the charge once per full lot and keeps the remainder: 1000 pending steps plus 2100 make
// 3100, which is three charges and 28 left. The charge may leave by a script error, so callers
// hold nothing that needs releasing.
void step(matchState& ms, std::size_t count = 1)
{
    ms.steps += count;
    while (ms.steps >= kChargeLot) {
        ms.steps -= kChargeLot;
        ms.charge(ms.L, static_cast<int>(kChargeLot));
    }
}

// The charge stored with each function.
scriptCharge chargeOf(lua_State* L)
{
    return reinterpret_cast<scriptCharge>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Both arguments must be in the range of unsigned char, as the character tests require. An
// upper-case letter inverts its class, so 'D' rejects '7'. Anything that is no class letter stands
// for itself and returns before the inversion, which is how an escaped '.' matches a dot.
bool matchesClass(int c, int className)
{
    bool result;
    switch (std::tolower(className)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'g': result = std::isgraph(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    // The zero byte, still understood by the interpreter this sandbox runs on.
    case 'z': result = c == 0; break;
    default: return className == c;
    }
    return std::isupper(className) ? !result : result;
}

// p at the '[' of a set whose ']' is at last.
bool matchesSet(int c, const char* p, const char* last)
{
    // The value to return on a hit; a leading '^' turns it round, and the final return gives the
    // opposite for a character that nothing in the set matched.
    bool inSet = true;
    if (p[1] == '^') {
        inSet = false;
        ++p;
    }
    // Moving on before the test skips the '[' or the '^' and lets a ']' in first place count as a
    // member, since only the one at last closes the set.
    while (++p < last) {
        if (*p == kEscape) {
            ++p;
            if (matchesClass(c, static_cast<unsigned char>(*p)))
                return inSet;
        }
        else if (p[1] == '-' && p + 2 < last) {
            // A '-' makes a range only with a character after it inside the set. In [a-] it is the
            // last member, so 'a' and '-' are each taken literally.
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p))
                return inSet;
        }
        else if (static_cast<unsigned char>(*p) == c) {
            return inSet;
        }
    }
    return !inSet;
}

// The end of the single-character class starting at p.
const char* classEnd(matchState& ms, const char* p)
{
    // Reads one character unchecked, so p must lie before the end of the pattern.
    const char c = *p++;
    if (c == kEscape) {
        if (p == ms.patternEnd)
            luaL_error(ms.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (p < ms.patternEnd && *p == '^')
            ++p;
        // The first character of a set is taken as it is, even a ']'.
        do {
            // The loop's condition sends p round again at the end of the pattern instead of
            // reading there, so an unclosed set always ends in this error.
            if (p == ms.patternEnd)
                luaL_error(ms.L, "malformed pattern (missing ']')");
            // The character after an escape is skipped with it, so that '%]' does not close the
            // set.
            if (*p++ == kEscape && p < ms.patternEnd)
                ++p;
        } while (p == ms.patternEnd || *p != ']');
        return p + 1;
    }
    return p;
}

// Tests one subject character against the item from p to ep without moving on. At the end of the
// subject nothing matches, not even '.', which is what stops the expansion loops.
bool singleMatch(matchState& ms, const char* s, const char* p, const char* ep)
{
    step(ms);
    if (s >= ms.subjectEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return matchesClass(c, static_cast<unsigned char>(p[1]));
    case '[': return matchesSet(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* doMatch(matchState& ms, const char* s, const char* p);

const char* matchBalance(matchState& ms, const char* s, const char* p)
{
    // p is just past the 'b', and two delimiter characters must follow.
    if (p >= ms.patternEnd - 1)
        luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms.subjectEnd || *s != *p)
        return nullptr;
    const char open = p[0], close = p[1];
    int count = 1;
    while (++s < ms.subjectEnd) {
        step(ms);
        // The closing character is tested first, so a pair of equal delimiters ends at the next
        // one instead of nesting. For '(' and ')' on "(a(b)c)d" the count goes 1, 2, 1, 0 and the
        // match ends before the 'd'.
        if (*s == close) {
            if (--count == 0)
                return s + 1;
        }
        else if (*s == open) {
            ++count;
        }
    }
    return nullptr;
}

// Matches a greedy repeat and all that follows it; ep + 1 steps over the quantifier. For "a*ab" on
// "aaab" the run is 3, the rest fails at 'b', and a run of 2 then succeeds.
const char* maxExpand(matchState& ms, const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t count = 0;
    while (singleMatch(ms, s + count, p, ep))
        ++count;
    // Tries the longest run first, then one less each time.
    for (; count >= 0; --count)
        if (const char* end = doMatch(ms, s + count, ep + 1))
            return end;
    return nullptr;
}

// Tries the rest of the pattern before taking another character, so the shortest run wins: "<.->"
// on "<x><y>" stops after "<x>".
const char* minExpand(matchState& ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        if (const char* end = doMatch(ms, s, ep + 1))
            return end;
        if (!singleMatch(ms, s, p, ep))
            return nullptr;
        ++s;
    }
}

// The rest of the pattern is matched inside this call, so a failure can take the capture back
// before the caller tries another way.
const char* startCapture(matchState& ms, const char* s, const char* p, std::ptrdiff_t what)
{
    if (ms.level >= kMaxCaptures)
        luaL_error(ms.L, "too many captures");
    ms.capture[ms.level].start = s;
    ms.capture[ms.level].length = what;
    ++ms.level;
    const char* end = doMatch(ms, s, p);
    if (!end)
        --ms.level;
    return end;
}

const char* endCapture(matchState& ms, const char* s, const char* p)
{
    // The latest capture still open is the one to close. In "((a)b)" the first ')' closes the
    // second capture; the next one passes over it and closes the first.
    int open = ms.level - 1;
    while (open >= 0 && ms.capture[open].length != kUnfinished)
        --open;
    if (open < 0)
        luaL_error(ms.L, "invalid pattern capture");
    ms.capture[open].length = s - ms.capture[open].start;
    const char* end = doMatch(ms, s, p);
    // Opened again so that another branch can close it at a different place.
    if (!end)
        ms.capture[open].length = kUnfinished;
    return end;
}

const char* matchBackReference(matchState& ms, const char* s, int digit)
{
    // '1' names slot 0. '0' gives -1 and is refused, as is a capture not yet closed.
    const int index = digit - '1';
    if (index < 0 || index >= ms.level || ms.capture[index].length == kUnfinished)
        luaL_error(ms.L, "invalid capture index %%%d", index + 1);
    // A position capture has no text and so matches nothing, as a capture longer than the rest
    // of the subject: neither is charged a comparison.
    const std::ptrdiff_t length = ms.capture[index].length;
    if (length < 0 || ms.subjectEnd - s < length)
        return nullptr;
    // The whole length is charged before the comparison, which may run over a long stretch of the
    // subject.
    step(ms, static_cast<std::size_t>(length));
    if (std::memcmp(ms.capture[index].start, s, static_cast<std::size_t>(length)) == 0)
        return s + length;
    return nullptr;
}

// Where the match of pattern p from subject position s ends, or null.
const char* doMatch(matchState& ms, const char* s, const char* p)
{
    // After restart allows 200, that many calls can be nested and one more raises the error. Plain
    // items are walked by the loop below without recursion, so a long simple pattern does not use
    // up the depth.
    if (ms.depth-- == 0)
        luaL_error(ms.L, "pattern too complex");
    step(ms);
    // A null s ends the loop as a failure. Where a helper has already matched the rest, p is set
    // to the pattern's end so that its result is returned as it stands.
    while (p != ms.patternEnd && s) {
        bool single = false;
        switch (*p) {
        case '(':
            if (p + 1 < ms.patternEnd && p[1] == ')')
                s = startCapture(ms, s, p + 2, kPosition);
            else
                s = startCapture(ms, s, p + 1, kUnfinished);
            p = ms.patternEnd;
            break;
        case ')':
            s = endCapture(ms, s, p + 1);
            p = ms.patternEnd;
            break;
        case '$':
            // Only as the last character does '$' mean the end of the subject; elsewhere it is an
            // ordinary character.
            if (p + 1 == ms.patternEnd) {
                s = s == ms.subjectEnd ? s : nullptr;
                p = ms.patternEnd;
            }
            else {
                single = true;
            }
            break;
        case kEscape:
            if (p + 1 < ms.patternEnd && p[1] == 'b') {
                s = matchBalance(ms, s, p + 2);
                // The item is four characters long: the escape, the 'b' and the two delimiters.
                if (s)
                    p += 4;
            }
            else if (p + 1 < ms.patternEnd && p[1] == 'f') {
                p += 2;
                if (p == ms.patternEnd || *p != '[')
                    luaL_error(ms.L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                // A frontier takes no characters: it holds where the previous one is outside the
                // set and the current one inside. Both ends of the subject count as a zero byte,
                // so "%f[%a]" matches before "cat" in "the cat" and also at a letter that opens
                // the subject.
                const int previous = s == ms.subjectStart ? 0 : static_cast<unsigned char>(s[-1]);
                const int current = s < ms.subjectEnd ? static_cast<unsigned char>(*s) : 0;
                if (!matchesSet(previous, p, ep - 1) && matchesSet(current, p, ep - 1))
                    p = ep;
                else
                    s = nullptr;
            }
            else if (p + 1 < ms.patternEnd && std::isdigit(static_cast<unsigned char>(p[1]))) {
                s = matchBackReference(ms, s, static_cast<unsigned char>(p[1]));
                if (s)
                    p += 2;
            }
            else {
                single = true;
            }
            break;
        default: single = true;
        }
        if (!single)
            continue;
        const char* ep = classEnd(ms, p);
        // The zero stands for no quantifier and falls to the default case below.
        const char next = ep < ms.patternEnd ? *ep : '\0';
        if (!singleMatch(ms, s, p, ep)) {
            // Quantifiers that accept no match at all.
            if (next == '*' || next == '?' || next == '-')
                p = ep + 1;
            else
                s = nullptr;
            continue;
        }
        switch (next) {
        case '?':
            // The way that takes the character comes first; if the rest then fails, the loop goes
            // on from the same s without it.
            if (const char* end = doMatch(ms, s + 1, ep + 1)) {
                s = end;
                p = ms.patternEnd;
            }
            else {
                p = ep + 1;
            }
            break;
        case '+':
            // The first character has just matched, so the run starts after it and may be empty.
            s = maxExpand(ms, s + 1, p, ep);
            p = ms.patternEnd;
            break;
        case '*':
            s = maxExpand(ms, s, p, ep);
            p = ms.patternEnd;
            break;
        case '-':
            s = minExpand(ms, s, p, ep);
            p = ms.patternEnd;
            break;
        default:
            ++s;
            p = ep;
        }
    }
    ++ms.depth;
    return s;
}

void pushCapture(matchState& ms, int index, const char* s, const char* e)
{
    // Without captures, index 0 means the whole match, so %1 in a gsub replacement works for a
    // pattern that has none.
    if (index >= ms.level) {
        if (index != 0)
            luaL_error(ms.L, "invalid capture index %%%d", index + 1);
        lua_pushlstring(ms.L, s, static_cast<std::size_t>(e - s));
        return;
    }
    const std::ptrdiff_t length = ms.capture[index].length;
    if (length == kUnfinished)
        luaL_error(ms.L, "unfinished capture");
    // Positions count from 1: a capture two characters into the subject yields 3.
    if (length == kPosition)
        lua_pushinteger(ms.L, ms.capture[index].start - ms.subjectStart + 1);
    else
        lua_pushlstring(ms.L, ms.capture[index].start, static_cast<std::size_t>(length));
}

// The captures, or the whole match when the pattern has none and s is given.
int pushCaptures(matchState& ms, const char* s, const char* e)
{
    const int count = ms.level == 0 && s ? 1 : ms.level;
    // Lua promises a C function only 20 free stack slots, and there can be 32 captures.
    luaL_checkstack(ms.L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushCapture(ms, i, s, e);
    return count;
}

// Must run inside a function whose first upvalue is the charge. The step count starts here and not
// in restart, so the work of many start positions in one call adds up.
void prepare(matchState& ms, lua_State* L, const char* subject, std::size_t subjectLength, const char* pattern,
             std::size_t patternLength)
{
    ms.L = L;
    ms.charge = chargeOf(L);
    ms.steps = 0;
    ms.subjectStart = subject;
    ms.subjectEnd = subject + subjectLength;
    ms.patternEnd = pattern + patternLength;
}

// Restarts the state for a match from another position.
void restart(matchState& ms)
{
    ms.level = 0;
    ms.depth = kMaxDepth;
}

// The position a (possibly negative) index names in a string of length.
std::size_t relativePosition(lua_Integer position, std::size_t length)
{
    if (position >= 0)
        return static_cast<std::size_t>(position);
    // Negating as unsigned keeps the smallest integer from overflowing. For length 5, -1 gives 5,
    // -5 gives 1 and -6 gives 0.
    const std::size_t back = std::size_t(0) - static_cast<std::size_t>(position);
    if (back > length)
        return 0;
    return length - back + 1;
}

bool hasSpecials(const char* pattern, std::size_t length)
{
    // strchr also finds the terminator of its list, so a zero byte in the pattern has to be
    // excluded separately.
    for (std::size_t i = 0; i < length; ++i)
        if (std::strchr("^$*+?.([%-", pattern[i]) && pattern[i] != '\0')
            return true;
    return false;
}

// A search for the text itself, its comparisons counted.
const char* findPlain(matchState& ms, const char* s, std::size_t sLength, const char* p, std::size_t pLength)
{
    if (pLength == 0)
        return s;
    if (pLength > sLength)
        return nullptr;
    // The last start at which the whole text still fits; the check above keeps the subtraction
    // from wrapping.
    const char* const last = s + (sLength - pLength);
    while (s <= last) {
        const void* first = std::memchr(s, *p, static_cast<std::size_t>(last - s) + 1);
        if (!first)
            return nullptr;
        s = static_cast<const char*>(first);
        // memchr has already matched the first character.
        std::size_t same = 1;
        while (same < pLength && s[same] == p[same])
            ++same;
        step(ms, same);
        if (same == pLength)
            return s;
        ++s;
    }
    return nullptr;
}

int findOrMatch(lua_State* L, bool find)
{
    std::size_t sLength = 0, pLength = 0;
    const char* s = luaL_checklstring(L, 1, &sLength);
    const char* p = luaL_checklstring(L, 2, &pLength);
    std::size_t init = relativePosition(luaL_optinteger(L, 3, 1), sLength);
    if (init < 1) {
        // A start of one past the subject is still allowed, since an empty match is possible
        // there; only beyond that is the answer nil at once.
        init = 1;
    }
    else if (init > sLength + 1) {
        lua_pushnil(L);
        return 1;
    }
    matchState ms;
    prepare(ms, L, s, sLength, p, pLength);
    // The plain search serves find alone: when the script asks for it, or when the pattern has no
    // special character and so means its own text.
    if (find && (lua_toboolean(L, 4) || !hasSpecials(p, pLength))) {
        if (const char* at = findPlain(ms, s + init - 1, sLength - init + 1, p, pLength)) {
            lua_pushinteger(L, at - s + 1);
            // Both positions are 1-based and inclusive: text of length 3 found at offset 4 gives 5
            // and 7.
            lua_pushinteger(L, static_cast<lua_Integer>(at - s + pLength));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    // The anchor is taken off here because the matcher itself would read '^' as an ordinary
    // character. The pattern's end was fixed by prepare and stays right when p moves.
    const bool anchored = pLength > 0 && *p == '^';
    if (anchored) {
        ++p;
        --pLength;
    }
    const char* from = s + init - 1;
    // The end of the subject is tried as a start too: "ab" allows three attempts. An anchored
    // pattern gets one.
    do {
        restart(ms);
        if (const char* end = doMatch(ms, from, p)) {
            if (!find)
                return pushCaptures(ms, from, end);
            lua_pushinteger(L, from - s + 1);
            lua_pushinteger(L, end - s);
            // Null bounds keep the whole match from being pushed when there are no captures; find
            // returns its two positions and then only real captures.
            return pushCaptures(ms, nullptr, nullptr) + 2;
        }
    } while (from++ < ms.subjectEnd && !anchored);
    lua_pushnil(L);
    return 1;
}

int countedFind(lua_State* L) { return findOrMatch(L, true); }

int countedMatch(lua_State* L) { return findOrMatch(L, false); }

// Upvalues: the charge, the subject, the pattern and the position to go on from.
int nextMatch(lua_State* L)
{
    std::size_t sLength = 0, pLength = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(2), &sLength);
    const char* p = lua_tolstring(L, lua_upvalueindex(3), &pLength);
    matchState ms;
    prepare(ms, L, s, sLength, p, pLength);
    // A leading '^' is not taken off here and so stands for itself. After an empty match at the
    // subject's end the stored position lies beyond it, and the next call returns nothing, which
    // ends the script's loop.
    for (const char* from = s + lua_tointeger(L, lua_upvalueindex(4)); from <= ms.subjectEnd; ++from) {
        restart(ms);
        if (const char* end = doMatch(ms, from, p)) {
            // An empty match moves on by one, or it would be found again.
            lua_Integer next = end - s;
            if (end == from)
                ++next;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(4));
            return pushCaptures(ms, from, end);
        }
    }
    return 0;
}

int countedGmatch(lua_State* L)
{
    // The checks also turn number arguments into strings in place, so the iterator finds strings
    // in its upvalues.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    // Moves the charge below subject and pattern and puts the start offset 0 on top, which is the
    // upvalue order nextMatch and chargeOf read.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, nextMatch, 4);
    return 1;
}

// Adds the replacement text for the match s..e, with its captures put in.
void addReplacementText(matchState& ms, luaL_Buffer& b, const char* s, const char* e)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(ms.L, 3, &length);
    for (std::size_t i = 0; i < length; ++i) {
        step(ms);
        if (text[i] != kEscape) {
            luaL_addchar(&b, text[i]);
            continue;
        }
        ++i;
        // An escape at the very end yields a zero byte here, which is neither a digit nor an
        // escape and raises the error below.
        const char c = i < length ? text[i] : '\0';
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            if (c != kEscape)
                luaL_error(ms.L, "invalid use of '%c' in replacement string", kEscape);
            luaL_addchar(&b, c);
        }
        else if (c == '0') {
            luaL_addlstring(&b, s, static_cast<std::size_t>(e - s));
        }
        else {
            // '1' names capture 0. The pushed value is taken off the stack again by the buffer.
            pushCapture(ms, c - '1', s, e);
            luaL_addvalue(&b);
        }
    }
}

// A function receives all captures, a table is looked up by the first one; either falls back to
// the whole match if the pattern has none. Every path that returns leaves the stack as the buffer
// needs it, with the pushed value consumed.
void addReplacement(matchState& ms, luaL_Buffer& b, const char* s, const char* e, int kind)
{
    lua_State* L = ms.L;
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) {
        addReplacementText(ms, b, s, e);
        return;
    }
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int count = pushCaptures(ms, s, e);
        lua_call(L, count, 1);
    }
    else {
        pushCapture(ms, 0, s, e);
        lua_gettable(L, 3);
    }
    if (!lua_toboolean(L, -1)) {
        // False or nil keeps the match as it was.
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    }
    else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&b);
}

int countedGsub(lua_State* L)
{
    std::size_t sLength = 0, pLength = 0;
    const char* s = luaL_checklstring(L, 1, &sLength);
    const char* p = luaL_checklstring(L, 2, &pLength);
    const int kind = lua_type(L, 3);
    // As the stock library reads it: a negative count wraps round to no limit.
    const std::size_t maxCount =
        static_cast<std::size_t>(luaL_optinteger(L, 4, static_cast<lua_Integer>(sLength) + 1));
    luaL_argcheck(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    const bool anchored = pLength > 0 && *p == '^';
    if (anchored) {
        ++p;
        --pLength;
    }
    matchState ms;
    prepare(ms, L, s, sLength, p, pLength);
    std::size_t count = 0;
    // An empty match can follow a full one at the same place: "abc" with "%w*" and "x" gives "xx"
    // and a count of 2.
    while (count < maxCount) {
        restart(ms);
        const char* end = doMatch(ms, s, p);
        if (end) {
            ++count;
            addReplacement(ms, b, s, end, kind);
        }
        // After an empty match or none, one character is copied unchanged so that the loop always
        // moves on. An empty pattern on "abc" thus matches four times, the last at the end, where
        // the loop stops.
        if (end && end > s) {
            s = end;
        }
        else if (s < ms.subjectEnd) {
            step(ms);
            luaL_addchar(&b, *s++);
        }
        else {
            break;
        }
        if (anchored)
            break;
    }
    // Copies what the count limit or the anchor left untouched; after a full run this is empty.
    luaL_addlstring(&b, s, static_cast<std::size_t>(ms.subjectEnd - s));
    luaL_pushresult(&b);
    lua_pushinteger(L, static_cast<lua_Integer>(count));
    return 2;
}

} // namespace

// The string library must be open already, as its global table is changed in place. Method calls
// on strings normally look in that same table, so they reach the counted versions too.
void installCountedPatterns(lua_State* L, scriptCharge charge)
{
    const luaL_Reg functions[] = {
        {"find", countedFind}, {"match", countedMatch}, {"gmatch", countedGmatch}, {"gsub", countedGsub}};
    lua_getglobal(L, LUA_STRLIBNAME);
    for (const luaL_Reg& function : functions) {
        // Each function gets its own copy of the charge as upvalue 1, where chargeOf looks for it.
        lua_pushlightuserdata(L, reinterpret_cast<void*>(charge));
        lua_pushcclosure(L, function.func, 1);
        lua_setfield(L, -2, function.name);
    }
    lua_pop(L, 1);
}
