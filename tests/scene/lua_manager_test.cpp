// The script manager of a scene: scripts from the resources, events, modes, timed events,
// errors, the sandbox and the managed objects.
#include "platform/platform_services.h"
#include "scene/basic_game_lua_manager.h"
#include "scene/directible_game_process_interface.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records the scene-specific calls and lets the script call setSceneModeSwitchTo.
class recordingManager : public basicGameLuaManager {
public:
    // The scripts call setSceneModeSwitchTo on the handle they are given, so the class has to be
    // exposed before any script runs.
    recordingManager() : basicGameLuaManager("ui1", nullptr) { exposeManagerClass(); }
    // Only notes the name, so a test can count the switches and see their order without a real
    // scene.
    void runScene(const std::string& sceneName) override { scenes.push_back(sceneName); }
    void runEventTime(int32_t frame) override { eventFrames.push_back(frame); }
    void disableEvents() { eventsEnabled = false; }

    std::vector<std::string> scenes;
    std::vector<int32_t> eventFrames;
};

class LuaManager : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a folder named after itself, so scripts of the same name, such as
        // scene.lua, don't meet between tests.
        folder = tvk::test::scratchPath(testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        setResourceFolder(folder.string());
    }
    void TearDown() override
    {
        // The resource folder is a setting outside the fixture, so it is taken back before the
        // directory it points to disappears.
        setResourceFolder("");
        fs::remove_all(folder);
    }
    void writeScript(const std::string& name, const std::string& text)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file, so the script is complete on disk before a load reads it.
        std::ofstream(folder / name) << text;
    }
    // Loads the script and returns what was printed.
    std::string load(recordingManager& manager, const std::string& name, bool absolute, bool expected)
    {
        // The capture must start before the load to hold its messages. The check below is an
        // EXPECT, which does not leave the function, so the capture is also ended when the result
        // is wrong.
        tvk::test::captureReports();
        EXPECT_EQ(manager.loadFile(name, absolute), expected) << name;
        return tvk::test::takeReports();
    }

    fs::path folder;
};

// The global heard serves twice: as the record of announced events and, in the error test, as a
// global that exists but cannot be called. The 3 among the modes is there to be left out of the
// list.
const char* const sceneScript = R"(
heard = {}
function announceEvent(name, manager)
  heard[#heard + 1] = name
  if name == "door" then manager:setSceneModeSwitchTo("inside") end
end
function heardText() return table.concat(heard, ",") end
function getAvailableModes() return {"start", 3, "battle"} end
function number() return 42 end
function broken() error("the wheel came off") end
function spin() while true do end end
)";

} // namespace

TEST_F(LuaManager, EventsModesAndTimedEvents)
{
    writeScript("scene.lua", sceneScript);
    recordingManager manager;
    load(manager, "scene.lua", false, true);

    // One event per frame, in queue order; a switch requested by the script runs once after.
    manager.queueEvent("door");
    manager.queueEvent("bell");
    // Only "door" is taken from the queue. Its handler asks for "inside", and the manager calls
    // runScene within the same update.
    manager.update();
    EXPECT_EQ(manager.obtainStringFromFunction("heardText"), "door");
    EXPECT_EQ(manager.scenes, std::vector<std::string>{"inside"});
    manager.update();
    EXPECT_EQ(manager.obtainStringFromFunction("heardText"), "door,bell");
    // "bell" asks for no switch, so the size stays at 1: the earlier request was used up and is
    // not run again.
    EXPECT_EQ(manager.scenes.size(), 1u);

    manager.disableEvents();
    manager.queueEvent("lost");
    // With events off, queueEvent drops the name at once instead of keeping it for later.
    EXPECT_TRUE(manager.getEventQueue().empty());

    // The number 3 is passed over although Lua would readily turn it into a string; the modes
    // around it keep their order.
    EXPECT_EQ(manager.obtainSceneModes(), (std::vector<std::string>{"start", "battle"}));
    // A result that is not a string, here 42, gives the same empty string as a function that does
    // not exist, so a caller cannot tell the two apart.
    EXPECT_EQ(manager.obtainStringFromFunction("number"), "");
    EXPECT_EQ(manager.obtainStringFromFunction("nothingHere"), "");
    manager.runPlainFunction("nothingHere");

    // Timed events fire on the frames counted from the first update with them switched on.
    manager.addEventTime(0);
    manager.addEventTime(5);
    for (int i = 0; i < 3; ++i)
        manager.update();
    // While event times are off the counter stands still, so even the event of frame 0 waits.
    EXPECT_TRUE(manager.eventFrames.empty());
    EXPECT_EQ(manager.getFrameCounter(), 0);
    manager.setRunEventTimes(true);
    manager.update();
    // This update handles frame 0 and then moves the counter to 1. The five that follow handle
    // frames 1 to 5, so the second event fires on the last of them and the counter ends at 6.
    EXPECT_EQ(manager.eventFrames, std::vector<int32_t>{0});
    for (int i = 0; i < 5; ++i)
        manager.update();
    EXPECT_EQ(manager.eventFrames, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(manager.getFrameCounter(), 6);
}

TEST_F(LuaManager, ErrorsArePrintedWithTheirPrefixesAndTheStateStaysUsable)
{
    writeScript("scene.lua", sceneScript);
    writeScript("bad.lua", "function x( end");
    recordingManager manager;

    std::string out = load(manager, "missing.lua", false, false);
    EXPECT_NE(out.find("basicGameLuaManager::loadFile() - ERROR! Could not load file: missing.lua"), std::string::npos);
    // A file that exists but does not parse reports twice: the parser's message first, then the
    // same "Could not load file" line that a missing file gives.
    out = load(manager, "bad.lua", false, false);
    EXPECT_NE(out.find("basicGameLuaManager::reportErrors() LUA ERROR -- "), std::string::npos);
    EXPECT_NE(out.find("Could not load file: bad.lua"), std::string::npos);
    load(manager, "scene.lua", false, true);

    // Pairs a call with the prefix its report must begin with; the prefix names the manager's
    // method, so a message can be traced to its entry point.
    struct failing {
        std::function<void()> call;
        const char* prefix;
    };
    const std::vector<failing> calls = {
        {[&] { manager.runPlainFunction("broken"); }, "basicGameLuaManager::runPlainFunction() - "},
        {[&] { EXPECT_EQ(manager.obtainStringFromFunction("broken"), ""); },
         "basicGameLuaManager::obtainStringFromFunction() - "},
        {[&] { manager.runPlainFunction("heard"); }, "basicGameLuaManager::runPlainFunction() - "},
    };
    for (const failing& f : calls) {
        tvk::test::captureReports();
        f.call();
        // Declared outside the loop, so after it this still holds the report of the last entry,
        // the call of the table heard, which the check below the loop reads.
        out = tvk::test::takeReports();
        // rfind with start 0 can match only at the beginning, so this demands that the report
        // starts with the prefix and not merely contains it.
        EXPECT_EQ(out.rfind(f.prefix, 0), 0u) << out;
    }
    EXPECT_NE(out.find("attempt to call"), std::string::npos) << "a global that is not a function fails the call";

    // A runaway script is stopped, and the state still answers afterwards.
    tvk::test::captureReports();
    manager.runPlainFunction("spin");
    out = tvk::test::takeReports();
    EXPECT_NE(out.find("stopped after"), std::string::npos) << out;
    EXPECT_EQ(manager.obtainSceneModes().size(), 2u);

    // Loaded into the same state, this replaces the two globals of scene.lua. The handler asks for
    // a switch first and fails afterwards, to show what becomes of a request made before an error.
    writeScript("modes.lua", "function getAvailableModes() error('no modes') end "
                             "function announceEvent(name, m) m:setSceneModeSwitchTo(7, 8) error(name) end");
    load(manager, "modes.lua", false, true);
    tvk::test::captureReports();
    EXPECT_TRUE(manager.obtainSceneModes().empty());
    // Called directly, without the queue or an update.
    manager.announceEvent("boom");
    out = tvk::test::takeReports();
    EXPECT_NE(out.find("basicGameLuaManager::obtainSceneModes() - "), std::string::npos);
    EXPECT_NE(out.find("basicGameLuaManager::announceEvent() - "), std::string::npos);
    // The switch requested before the error still runs, once. The number 7 arrives as the string
    // "7", unlike the function results above, where numbers are refused, and the extra argument 8
    // is ignored.
    EXPECT_EQ(manager.scenes, std::vector<std::string>{"7"});
}

TEST_F(LuaManager, ARunawayScriptIsStoppedWhateverCatchesTheError)
{
    // Catching the error must not buy the script more time: in "caught" each pcall returns to a
    // loop that starts spin again, and "handled" spins once more inside its error handler. The
    // pattern cases, "plain" and "sort" spend their time inside one library call, where no Lua
    // instructions pass, so counting instructions alone would not end them. In "plain", about
    // 500,000 start positions each match up to 500,000 letters before failing on the final "b".
    // The last loop makes every case a global, because runPlainFunction finds functions by global
    // name.
    writeScript("runaway.lua", R"lua(
local function spin() while true do end end
local backtracking = string.rep("a-", 24) .. "b"
local subject = string.rep("a", 48)
cases = {
  caught = function() while true do pcall(spin) end end,
  handled = function() xpcall(spin, spin) end,
  handledAgain = function() while true do xpcall(spin, function(e) return e end) end end,
  inCoroutine = function()
    local co = coroutine.create(function() while true do pcall(spin) end end)
    while true do coroutine.resume(co) end
  end,
  wrapped = function() while true do pcall(coroutine.wrap(spin)) end end,
  find = function() string.find(subject, backtracking) end,
  match = function() return subject:match(backtracking) end,
  gmatch = function() for _ in subject:gmatch(backtracking) do end end,
  gsub = function() string.gsub(subject, backtracking, "") end,
  caughtPattern = function() while true do pcall(string.find, subject, backtracking) end end,
  plain = function() string.find(string.rep("a", 1000000), string.rep("a", 500000) .. "b", 1, true) end,
  -- One call comparing twenty million times.
  sort = function()
    local t = {}
    for i = 1, 1000000 do t[i] = (i * 7919) % 1000003 end
    table.sort(t)
  end,
  -- Few instructions, each walking a heap of a hundred thousand tables.
  collecting = function()
    local keep = {}
    for i = 1, 100000 do keep[i] = {} end
    while true do collectgarbage() end
  end,
}
for name, f in pairs(cases) do _G[name] = f end
function alive() return "yes" end
)lua");
    recordingManager manager;
    load(manager, "runaway.lua", false, true);
    // The names must match the keys of the script's table. A name without a function would print
    // nothing and so fail the check for "stopped after"; a key missing from this list would simply
    // go untested.
    for (const char* name : {"caught", "handled", "handledAgain", "inCoroutine", "wrapped", "find", "match",
                             "gmatch", "gsub", "caughtPattern", "plain", "sort", "collecting"}) {
        tvk::test::captureReports();
        manager.runPlainFunction(name);
        const std::string out = tvk::test::takeReports();
        EXPECT_NE(out.find("stopped after"), std::string::npos) << name << ": " << out;
        // All the cases share one manager, so this also shows that a stopped call leaves its
        // successors a fresh allowance instead of a used-up one.
        EXPECT_EQ(manager.obtainStringFromFunction("alive"), "yes") << name;
    }
}

// Garbage whose finalizer fails is collected by an allocation after the script has returned,
// in the manager's own pushes of a call's arguments: the error ends that call, not the
// program, and the calls after it run. Repeating nothing ends at once, however many times.
TEST_F(LuaManager, AFailingFinalizerAndEmptyRepeatsEndOnlyTheCall)
{
    // litter() stops the collector so that its table becomes garbage without being collected
    // inside the function, then sets a pause of 0 and a very large step, so that an allocation
    // soon after the restart runs the finalizer. emptyRepeats() asks for 2^31 - 1 copies of
    // nothing: the result has length 0, but a loop over the count would take over two billion
    // turns.
    writeScript("finalizers.lua", R"lua(
function litter()
  collectgarbage("stop")
  setmetatable({}, {__gc = function() error("finalizer failed") end})
  collectgarbage("setpause", 0)
  collectgarbage("setstepmul", 1000000)
  collectgarbage("restart")
end
function emptyRepeats() return #string.rep("", 2^31 - 1) + #string.rep("", 2^31 - 1, "") end
function announceEvent(name) heard = name end
function lastHeard() return heard end
)lua");
    recordingManager manager;
    load(manager, "finalizers.lua", false, true);
    tvk::test::captureReports();
    // This call itself succeeds; the failing finalizer is still pending when it returns.
    manager.runPlainFunction("litter");
    // Each event hands the script a new handle on the manager: an allocation.
    manager.announceEvent("tick");
    const std::string out = tvk::test::takeReports();
    // The error surfaces under announceEvent, the call during which the collection ran, and not
    // under runPlainFunction, which created the garbage.
    EXPECT_NE(out.find("basicGameLuaManager::announceEvent() - error in __gc metamethod"), std::string::npos) << out;
    EXPECT_NE(out.find("finalizer failed"), std::string::npos) << out;
    // Lua calls a finalizer once per marking, so nothing is left to fail here, and the event
    // reaches the script. The call for "tick" had ended in the error.
    manager.announceEvent("tock");
    EXPECT_EQ(manager.obtainStringFromFunction("lastHeard"), "tock");

    tvk::test::captureReports();
    manager.runPlainFunction("emptyRepeats");
    // No report at all means that the call neither failed nor ran into the limit.
    EXPECT_EQ(tvk::test::takeReports(), "");
}

TEST_F(LuaManager, PatternFunctionsKeepTheirResults)
{
    // The raw string needs the lua delimiter because patterns such as "(%w+)" contain the two
    // characters that would end a plain one; it also passes \0 and the other escapes on to Lua
    // unchanged. show() counts its arguments with select("#"), so a nil result is printed instead
    // of being lost, and the inner parentheses cut each select to one value.
    writeScript("patterns.lua", R"lua(
local function show(...)
  local out = {}
  for i = 1, select("#", ...) do out[#out + 1] = tostring((select(i, ...))) end
  return table.concat(out, ",")
end
local function pairsOf(text, pattern)
  local out = {}
  for k, v in string.gmatch(text, pattern) do out[#out + 1] = k .. (v or "") end
  return table.concat(out, ";")
end
local function count(iterator) local n = 0 for _ in iterator do n = n + 1 end return n end
results = {
  show(string.find("hello world", "o w")),
  show(string.find("hello world", "l+")),
  show(string.find("a.b", ".", 1, true)),
  show(string.find("hello", "")),
  show(string.find("hello", "xyz")),
  show(string.find("hello", "l", -2)),
  show(("abc"):find("b", 10)),
  show(string.find("THE (quick) fox", "%f[%a]%a+", 5)),
  show(string.match("key = value", "(%w+)%s*=%s*(%w+)")),
  show(string.match("  trim me  ", "^%s*(.-)%s*$")),
  show(string.match("hello", "()ll()")),
  show(string.match("f(a(b)c)d", "%b()")),
  show(string.match("hello", "(h)(e)(l)%3")),
  -- A back reference to a position matches nothing, whatever count of steps came before it.
  (function()
    for n = 1000, 1050 do if string.find(string.rep("a", n), "^a*()%1") then return "found" end end
    return "none"
  end)() .. "," .. show(string.find("aa", "(a)%1")),
  show(string.match("[x]", "[]]"), string.match("a-b", "[a%-]+"), string.match("x1", "[^%d]")),
  show(("abc"):match("c$"), ("abc$"):match("c$"), ("a$b"):match("$b")),
  show(("a\0b"):find("%z"), ("\0\0x"):match("%Z")),
  show(string.gsub("hello world", "(%w+)", "<%1>")),
  show(string.gsub("abc", "%w", "%0%%")),
  show(string.gsub("hello world", "%w+", {hello = "HI"})),
  show(string.gsub("abc", "b*", "-")),
  show(string.gsub("hello", "l", "L", 1)),
  show(string.gsub("hello", "l", "L", -1)),
  show(string.gsub("abc", "^a", "x")),
  show(string.gsub("1 2 3", "%d", function(d) return d * 2 end)),
  show(string.gsub("ab", "%w", function(c) if c == "a" then return "A" end end)),
  pairsOf("a=1, b=2", "(%w+)=(%w+)"),
  show(count(string.gmatch("abc", "x*"))),
  show(pcall(string.find, "a", "[a")),
  show(pcall(string.find, "a", "%")),
  show(pcall(string.gsub, "a", "a", "%2")),
  show(pcall(string.gsub, "a", "a", "%x")),
  show(select(2, string.gsub(string.rep("word ", 20000), "%s+", "_"))),
}
function all() return table.concat(results, "\n") end
)lua");
    recordingManager manager;
    load(manager, "patterns.lua", false, true);
    // One line per entry of results, in the same order, so a new entry needs its line at the same
    // place. Some lines depend on fine points: replacing "b*" in "abc" gives -a--c- with 4
    // replacements, since an empty match right after the matched b counts too. A replacement
    // function that returns nil keeps the text but still counts, hence Ab,2. A find that is not
    // the last argument of show() yields only its first result, hence 2,x.
    const std::string expected = "5,7\n3,4\n2,2\n1,0\nnil\n4,4\nnil\n6,10\n"
                                 "key,value\ntrim me\n3,5\n(a(b)c)\nh,e,l\nnone,1,2,a\n],a-,x\nc,nil,$b\n2,x\n"
                                 "<hello> <world>,2\na%b%c%,3\nHI world,2\n-a--c-,4\nheLlo,1\nheLLo,2\nxbc,1\n"
                                 "2 4 6,3\nAb,2\na1;b2\n4\n"
                                 "false,malformed pattern (missing ']')\n"
                                 "false,malformed pattern (ends with '%')\n"
                                 "false,invalid capture index %2\n"
                                 "false,invalid use of '%' in replacement string\n"
                                 "20000";
    EXPECT_EQ(manager.obtainStringFromFunction("all"), expected);
}

TEST_F(LuaManager, TableSortKeepsItsResults)
{
    // sorted() turns a failure into text and strips everything up to the last slash, so the
    // scratch folder does not get into the expected message; the parentheses around gsub drop its
    // second result, the count. The boxes are tables ordered only by the __lt of their shared
    // metatable, so they check that the sort honours metamethods when no comparison function is
    // given.
    writeScript("sort.lua", R"lua(
local function sorted(t, less)
  local ok, message = pcall(table.sort, t, less)
  if not ok then return "error: " .. (message:gsub("^.*/", "")) end
  local out = {}
  for i = 1, #t do out[i] = tostring(t[i]) end
  return table.concat(out, " ")
end
local pairsByKey = {{3, "c"}, {1, "a"}, {3, "d"}, {2, "b"}, {1, "e"}}
local numbers = {}
for i = 1, 1000 do numbers[i] = (i * 7919) % 1009 end
table.sort(numbers)
local ordered = true
for i = 2, #numbers do ordered = ordered and numbers[i - 1] <= numbers[i] end
local boxed = setmetatable({}, {__lt = function(a, b) return a.v < b.v end})
local boxes = {}
for i, v in ipairs({5, 2, 9}) do boxes[i] = setmetatable({v = v}, getmetatable(boxed)) end
table.sort(boxes)
results = {
  sorted({5, 3, 8, 1, 1, -2.5}),
  sorted({"pear", "apple", "fig", "Apple"}),
  sorted({5, 3, 8, 1}, function(a, b) return a > b end),
  sorted({}),
  sorted({7}),
  tostring(ordered) .. " " .. #numbers,
  boxes[1].v .. boxes[2].v .. boxes[3].v,
  (function()
    table.sort(pairsByKey, function(a, b) return a[1] < b[1] end)
    local out = {}
    for i, p in ipairs(pairsByKey) do out[i] = p[1] .. p[2] end
    return table.concat(out, " ")
  end)(),
  sorted({3, "a", 1}),
  sorted({3, 2, 1}, function() error("no order today") end),
  sorted({3, 2, 1}, 5),
}
function all() return table.concat(results, "\n") end
)lua");
    recordingManager manager;
    load(manager, "sort.lua", false, true);
    // The 34 is the line of the failing comparison within the script, counted from the empty line
    // after the opening delimiter, so adding a line above it changes this text. Lua does not
    // promise a stable sort: that 1a comes before 1e and 3c before 3d follows from the steps of
    // the algorithm, and a different one may swap them.
    const std::string expected = "-2.5 1 1 3 5 8\nApple apple fig pear\n8 5 3 1\n\n7\ntrue 1000\n259\n"
                                 "1a 1e 2b 3c 3d\n"
                                 "error: attempt to compare number with string\n"
                                 "error: sort.lua:34: no order today\n"
                                 "error: bad argument #2 to 'table.sort' (function expected, got number)";
    EXPECT_EQ(manager.obtainStringFromFunction("all"), expected);
}

TEST_F(LuaManager, ScriptsReachNothingOutsideTheProgram)
{
    // reach() returns the names that are still present, so a failure shows which one is reachable.
    // useful() is the counterpart: it needs string.format, math.floor, os.clock and table.concat,
    // and gives 0 + 2 = "2". hog() doubles its string on each turn, so it exhausts memory after
    // few instructions, well before a limit on running time would act.
    writeScript("probe.lua", R"(
function reach()
  local found = {}
  for _, name in ipairs({"io", "package", "require", "dofile", "loadfile", "load", "debug"}) do
    if _G[name] ~= nil then found[#found + 1] = name end
  end
  for _, name in ipairs({"execute", "exit", "getenv", "remove", "rename", "tmpname"}) do
    if os[name] ~= nil then found[#found + 1] = "os." .. name end
  end
  return table.concat(found, ",")
end
function hog() local s = "x" while true do s = s .. s end end
function useful() return string.format("%d", math.floor(os.clock() * 0) + #table.concat({"a", "b"})) end
)");
    recordingManager manager;
    load(manager, "probe.lua", false, true);
    EXPECT_EQ(manager.obtainStringFromFunction("reach"), "");
    EXPECT_EQ(manager.obtainStringFromFunction("useful"), "2");
    tvk::test::captureReports();
    manager.runPlainFunction("hog");
    EXPECT_NE(tvk::test::takeReports().find("not enough memory"), std::string::npos);
    // The failed allocation ends only that call; the same state must still have room for ordinary
    // work.
    EXPECT_EQ(manager.obtainStringFromFunction("useful"), "2");

    // An absolute path loads only when it is the resource itself.
    load(manager, (folder / "probe.lua").string(), true, true);
    const fs::path outside = tvk::test::scratchPath("outside.lua");
    std::ofstream(outside) << "x = 1";
    // The file exists and is valid Lua, so the refusal comes from where it lies and not from its
    // content.
    const std::string out = load(manager, outside.string(), true, false);
    EXPECT_NE(out.find("only from the program's resources"), std::string::npos);
    // Removed by hand, because TearDown deletes only the test's own folder.
    fs::remove(outside);
    load(manager, "../probe.lua", false, false);

    // Precompiled chunks are refused.
    std::ofstream(folder / "compiled.lua", std::ios::binary) << "\x1bLua\x52";
    // The file begins with the escape character and "Lua", the signature by which Lua tells a
    // binary chunk from source text.
    load(manager, "compiled.lua", false, false);
}

namespace {

// Records what the manager passes on, so the test can see that a call reached the object.
class managedObject : public directibleGameProcessInterface {
public:
    explicit managedObject(const std::string& objectName) : directibleGameProcessInterface(objectName) {}
    void receiveSignal(int signal) override { signals.push_back(signal); }
    void setDrawOnTop(bool onTop) override { drawOnTop = onTop; }

    std::vector<int> signals;
    bool drawOnTop = false;
};

} // namespace

TEST_F(LuaManager, ManagedObjectsAreFoundHiddenShownAndHandedBack)
{
    // Held by pointer so that the manager can be destroyed while the objects still exist; as a
    // plain local declared first it would go after them.
    auto manager = std::make_unique<recordingManager>();
    managedObject shown("shown");
    managedObject hidden("hidden");
    basicGameProcessInterface plain;
    hidden.visible = false;
    // On the heap so that the test can delete it before the manager goes.
    auto* gone = new managedObject("gone");
    for (basicGameProcessInterface* object : std::vector<basicGameProcessInterface*>{&shown, &hidden, &plain, gone})
        manager->addManagedObject(object);
    EXPECT_EQ(shown.scriptManager, manager.get());
    EXPECT_EQ(manager->findManagedObjectByName("hidden"), &hidden);
    EXPECT_EQ(manager->findManagedObjectByName("nobody"), nullptr);

    // An object deleted first drops out of the list.
    delete gone;
    // Three of four remain. A deleted object left in the list would be a dangling pointer for the
    // calls below that go through all of them.
    EXPECT_EQ(manager->getManagedObjects().size(), 3u);

    // The count covers the whole list, including the object that was already hidden and the plain
    // one that has no name to be found by.
    EXPECT_EQ(manager->hideManagedObjects(), 3u);
    EXPECT_FALSE(shown.visible);
    manager->showRememberedObjects();
    EXPECT_TRUE(shown.visible);
    // Showing restores the visibility each object had before hiding, so an object that was
    // invisible then stays invisible.
    EXPECT_FALSE(hidden.visible);
    manager->signalManagedObjects(4);
    manager->setManagedObjectsOnTop(true);
    // Being hidden does not keep an object from receiving signals.
    EXPECT_EQ(hidden.signals, std::vector<int>{4});
    EXPECT_TRUE(shown.drawOnTop);

    // Destroying the manager must clear the objects' pointers to it, or they would be left
    // pointing at freed memory. The objects are only marked for removal and not deleted: here they
    // are locals, which the manager does not own.
    manager.reset();
    EXPECT_EQ(shown.scriptManager, nullptr);
    EXPECT_TRUE(shown.markedForRemoval);
    EXPECT_TRUE(plain.markedForRemoval);
}
