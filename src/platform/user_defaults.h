#pragma once

// The user's defaults: typed values under string keys, kept from one run to the next. The
// application installs a store over the platform's settings file at start-up; until then (and
// in tests of the engine alone) a store in memory serves, so nothing reaches the user's file.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace tvk {

class userDefaults {
public:
    using integerDictionary = std::map<std::string, int32_t>;

    virtual ~userDefaults() = default;

    virtual bool hasObject(const std::string& key) const = 0;
    // The stored value read as the type asked for; 0, false or empty when absent or not
    // readable as that type.
    virtual float floatForKey(const std::string& key) const = 0;
    virtual int32_t integerForKey(const std::string& key) const = 0;
    virtual bool boolForKey(const std::string& key) const = 0;
    virtual std::string stringForKey(const std::string& key) const = 0;
    virtual integerDictionary dictionaryForKey(const std::string& key) const = 0;

    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setInteger(const std::string& key, int32_t value) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setDictionary(const std::string& key, const integerDictionary& value) = 0;
    virtual void removeObject(const std::string& key) = 0;

    // Writes what is pending to permanent storage now.
    virtual void synchronize() = 0;
};

// Values kept in memory for the run only.
class memoryUserDefaults : public userDefaults {
public:
    bool hasObject(const std::string& key) const override;
    float floatForKey(const std::string& key) const override;
    int32_t integerForKey(const std::string& key) const override;
    bool boolForKey(const std::string& key) const override;
    std::string stringForKey(const std::string& key) const override;
    integerDictionary dictionaryForKey(const std::string& key) const override;

    void setFloat(const std::string& key, float value) override;
    void setInteger(const std::string& key, int32_t value) override;
    void setBool(const std::string& key, bool value) override;
    void setString(const std::string& key, const std::string& value) override;
    void setDictionary(const std::string& key, const integerDictionary& value) override;
    void removeObject(const std::string& key) override;
    void synchronize() override {}

private:
    using value = std::variant<double, int64_t, bool, std::string, integerDictionary>;
    double numberForKey(const std::string& key) const;

    std::map<std::string, value> values;
};

// The installed store, or the process's store in memory when none is installed.
userDefaults& standardUserDefaults();
// The store stays the caller's; null goes back to the store in memory.
void setStandardUserDefaults(userDefaults* store);

} // namespace tvk
