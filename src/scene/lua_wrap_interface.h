#pragma once

// Marks a class that the script layer may expose. It carries nothing: the script
// bindings key on the type alone.
class luaWrapInterface {};
