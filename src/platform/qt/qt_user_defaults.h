#pragma once

// The user's defaults in a settings file of the platform: the user's own configuration file,
// or a file given by path (tests use a temporary one). Main thread only.

#include "platform/user_defaults.h"

#include <memory>

class QSettings;

namespace tvk::qt {

class settingsUserDefaults : public userDefaults {
public:
    // The user's configuration file of this program.
    settingsUserDefaults();
    // An INI file at the path.
    explicit settingsUserDefaults(const std::string& filePath);
    ~settingsUserDefaults() override;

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
    void synchronize() override;

private:
    std::unique_ptr<QSettings> settings;
};

} // namespace tvk::qt
