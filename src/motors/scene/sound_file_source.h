#pragma once

#include <string>

// Where the sound motors find a sound's file: the project's sound assets, which sit above the
// motors, fill it in.
class soundFileSource {
public:
    virtual ~soundFileSource() = default;
    // The path of the sound's file, empty when the id or the file is unknown.
    virtual std::string getSoundFilename(int id, bool fullPath) const = 0;
};
