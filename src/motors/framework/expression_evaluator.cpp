#include "motors/framework/expression_evaluator.h"

#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A formula is a line of arithmetic: a million VM instructions is far beyond any real one, and
// stops `(function() while true do end end)()` within a fraction of a second.
constexpr int kInstructionLimit = 1000000;
// The same for memory: `s = s .. s` doubles with every instruction.
constexpr size_t kMemoryLimit = size_t(32) << 20;

struct exprState {
    lua_State* lua = nullptr;
    size_t bytesInUse = 0;
};

exprState state;

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* s = static_cast<exprState*>(ud);
    // Without a block, osize names the kind of object rather than a size.
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        s->bytesInUse -= old;
        return nullptr;
    }
    if (nsize > old && s->bytesInUse - old + nsize > kMemoryLimit) {
        return nullptr;
    }
    void* block = std::realloc(ptr, nsize);
    if (block) {
        s->bytesInUse = s->bytesInUse - old + nsize;
    }
    return block;
}

void stopLongFormula(lua_State* L, lua_Debug*)
{
    // Worded like the interpreter's own errors, whose "ae:1:" prefix is dropped.
    lua_pushfstring(L, "ae: the formula was stopped after %d steps; does it loop forever?", kInstructionLimit);
    lua_error(L);
}

// The lmathx additions, straight over <cmath>.
template <double (*F)(double)> int unary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

template <double (*F)(double, double)> int binary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

double cbrtOf(double x) { return std::cbrt(x); }
double acoshOf(double x) { return std::acosh(x); }
double asinhOf(double x) { return std::asinh(x); }
double atanhOf(double x) { return std::atanh(x); }
double erfOf(double x) { return std::erf(x); }
double erfcOf(double x) { return std::erfc(x); }
double exp2Of(double x) { return std::exp2(x); }
double expm1Of(double x) { return std::expm1(x); }
double gammaOf(double x) { return std::tgamma(x); }
double lgammaOf(double x) { return std::lgamma(x); }
double log1pOf(double x) { return std::log1p(x); }
double log2Of(double x) { return std::log2(x); }
double logbOf(double x) { return std::logb(x); }
double nearbyintOf(double x) { return std::nearbyint(x); }
double rintOf(double x) { return std::rint(x); }
double roundOf(double x) { return std::round(x); }
double truncOf(double x) { return std::trunc(x); }
double copysignOf(double x, double y) { return std::copysign(x, y); }
double fdimOf(double x, double y) { return std::fdim(x, y); }
double fmaxOf(double x, double y) { return std::fmax(x, y); }
double fminOf(double x, double y) { return std::fmin(x, y); }
double hypotOf(double x, double y) { return std::hypot(x, y); }
double nextafterOf(double x, double y) { return std::nextafter(x, y); }
double remainderOf(double x, double y) { return std::remainder(x, y); }

int fmaOf(lua_State* L)
{
    lua_pushnumber(L, std::fma(luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}

int scalbnOf(lua_State* L)
{
    lua_pushnumber(L, std::scalbn(luaL_checknumber(L, 1), int(luaL_checkinteger(L, 2))));
    return 1;
}

int signbitOf(lua_State* L)
{
    lua_pushboolean(L, std::signbit(luaL_checknumber(L, 1)));
    return 1;
}

const luaL_Reg lmathx[] = {
    {"acosh", unary<acoshOf>},         {"asinh", unary<asinhOf>},
    {"atanh", unary<atanhOf>},         {"cbrt", unary<cbrtOf>},
    {"copysign", binary<copysignOf>},  {"erfc", unary<erfcOf>},
    {"erf", unary<erfOf>},             {"exp2", unary<exp2Of>},
    {"expm1", unary<expm1Of>},         {"fdim", binary<fdimOf>},
    {"fma", fmaOf},                    {"fmax", binary<fmaxOf>},
    {"fmin", binary<fminOf>},          {"gamma", unary<gammaOf>},
    {"hypot", binary<hypotOf>},        {"lgamma", unary<lgammaOf>},
    {"log1p", unary<log1pOf>},         {"log2", unary<log2Of>},
    {"logb", unary<logbOf>},           {"nearbyint", unary<nearbyintOf>},
    {"nextafter", binary<nextafterOf>}, {"remainder", binary<remainderOf>},
    {"rint", unary<rintOf>},           {"round", unary<roundOf>},
    {"scalbn", scalbnOf},              {"signbit", signbitOf},
    {"trunc", unary<truncOf>},         {nullptr, nullptr},
};

// Hands the compiler "return " and then the formula.
struct formulaReader {
    const std::string& text;
    int piece = 0;
};

const char* readFormula(lua_State*, void* data, size_t* size)
{
    auto* reader = static_cast<formulaReader*>(data);
    static const char prefix[] = "return ";
    switch (reader->piece++) {
    case 0:
        *size = sizeof(prefix) - 1;
        return prefix;
    case 1:
        *size = reader->text.size();
        return reader->text.data();
    default:
        *size = 0;
        return nullptr;
    }
}

// Replaces the error on top by the part of its text after the first blank, which drops the
// "ae:1:" that the interpreter puts in front.
void trimErrorOnTop(lua_State* L, int status)
{
    const char* message = lua_tostring(L, -1);
    if (status == LUA_ERRMEM) {
        lua_pushstring(L, "the formula needs more memory than it may use");
    } else if (!message) {
        lua_pushstring(L, "unknown error");
    } else {
        const char* blank = std::strchr(message, ' ');
        lua_pushstring(L, blank ? blank + 1 : message);
    }
    lua_remove(L, -2);
}

void pushGlobals(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
}

// Leaves the error state (nil or a text) on top and the result in `result`.
double evaluateOnTop(lua_State* L, const std::string& text)
{
    pushGlobals(L);
    const int globals = lua_gettop(L);
    // By raw access with the full text, so a formula holding a zero byte has its own entry.
    lua_pushlstring(L, text.data(), text.size());
    lua_rawget(L, globals);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        formulaReader reader{text};
        const int status = lua_load(L, readFormula, &reader, "=ae", "text");
        if (status != LUA_OK) {
            trimErrorOnTop(L, status);
            return 0.0;
        }
        lua_pushlstring(L, text.data(), text.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, globals);
    }
    if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
        // Setting the hook restarts its count for this run.
        lua_sethook(L, stopLongFormula, LUA_MASKCOUNT, kInstructionLimit);
        const int status = lua_pcall(L, 0, 1, 0);
        lua_sethook(L, nullptr, 0, 0);
        if (status != LUA_OK) {
            trimErrorOnTop(L, status);
            return 0.0;
        }
    }
    double result = 0.0;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        result = lua_tonumber(L, -1);
        lua_pushnil(L);
    } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
        result = lua_toboolean(L, -1) ? 1.0 : 0.0;
        lua_pushnil(L);
    } else {
        lua_pushstring(L, "not a number");
    }
    return result;
}

} // namespace

void exprOpen()
{
    if (state.lua) {
        return;
    }
    state.bytesInUse = 0;
    lua_State* L = lua_newstate(limitedAlloc, &state);
    if (!L) {
        return;
    }
    luaL_requiref(L, "math", luaopen_math, 0);
    luaL_setfuncs(L, lmathx, 0);
    lua_pushnumber(L, HUGE_VAL);
    lua_setfield(L, -2, "infinity");
    lua_pushnumber(L, std::nan(""));
    lua_setfield(L, -2, "nan");
    // The math table becomes the global table, so no base function (load, require, ...) exists.
    lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_settop(L, 0);
    lua_pushnil(L);
    state.lua = L;
}

void exprClose()
{
    if (state.lua) {
        lua_close(state.lua);
        state.lua = nullptr;
    }
}

void exprSetVariable(const std::string& name, double value)
{
    lua_State* L = state.lua;
    if (!L) {
        return;
    }
    pushGlobals(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
    lua_settop(L, 1);
}

double exprEvaluate(const std::string& text)
{
    lua_State* L = state.lua;
    if (!L) {
        return 0.0;
    }
    const double result = evaluateOnTop(L, text);
    lua_replace(L, 1);
    lua_settop(L, 1);
    return result;
}

std::optional<std::string> exprLastError()
{
    lua_State* L = state.lua;
    if (!L || lua_isnil(L, 1)) {
        return std::nullopt;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    return std::string(text, length);
}
