/*
 * Keeps the user's defaults in a QSettings object, converting keys and values between standard and
 * Qt types on each call. A missing key reads as 0, false, an empty string or an empty map, so
 * hasObject() is what tells it from a stored zero. Setters change the QSettings object at once;
 * the file follows at synchronize() or when QSettings writes by itself.
 */
#include "platform/qt/qt_user_defaults.h"

#include <QSettings>
#include <QVariantMap>

namespace tvk::qt {

namespace {
QString keyOf(const std::string& key)
{
    return QString::fromStdString(key);
}
} // namespace

settingsUserDefaults::settingsUserDefaults()
    : settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "tarvick", "tarvick"))
{
}

settingsUserDefaults::settingsUserDefaults(const std::string& filePath)
    : settings(std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat))
{
}

// Defined here because the header only declares QSettings, and deleting it needs the full type.
settingsUserDefaults::~settingsUserDefaults() = default;

bool settingsUserDefaults::hasObject(const std::string& key) const
{
    return settings->contains(keyOf(key));
}

float settingsUserDefaults::floatForKey(const std::string& key) const
{
    return settings->value(keyOf(key)).toFloat();
}

// The cast drops the fraction towards zero, so "-2.7" gives -2; toInt() on such text would fail
// and give 0.
int32_t settingsUserDefaults::integerForKey(const std::string& key) const
{
    // Read as a number first, so a stored "2.7" gives 2 as a float would.
    return int32_t(settings->value(keyOf(key)).toDouble());
}

bool settingsUserDefaults::boolForKey(const std::string& key) const
{
    return settings->value(keyOf(key)).toBool();
}

std::string settingsUserDefaults::stringForKey(const std::string& key) const
{
    const QVariant value = settings->value(keyOf(key));
    return value.canConvert<QString>() ? value.toString().toStdString() : std::string();
}

userDefaults::integerDictionary settingsUserDefaults::dictionaryForKey(const std::string& key) const
{
    integerDictionary dictionary;
    const QVariantMap stored = settings->value(keyOf(key)).toMap();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        bool isNumber = false;
        // An entry such as "abc" is left out rather than read as 0, while the text "12" is
        // accepted.
        const int32_t number = entry.value().toInt(&isNumber);
        if (isNumber) dictionary[entry.key().toStdString()] = number;
    }
    return dictionary;
}

void settingsUserDefaults::setFloat(const std::string& key, float value)
{
    // The widening is exact, so floatForKey() gets the same float back.
    settings->setValue(keyOf(key), double(value));
}

void settingsUserDefaults::setInteger(const std::string& key, int32_t value)
{
    settings->setValue(keyOf(key), value);
}

void settingsUserDefaults::setBool(const std::string& key, bool value)
{
    settings->setValue(keyOf(key), value);
}

void settingsUserDefaults::setString(const std::string& key, const std::string& value)
{
    settings->setValue(keyOf(key), QString::fromStdString(value));
}

void settingsUserDefaults::setDictionary(const std::string& key, const integerDictionary& value)
{
    // A map of its own: action names hold "/", which the settings file reads as a group.
    QVariantMap stored;
    for (const auto& [name, number] : value)
        stored.insert(QString::fromStdString(name), number);
    // Replaces the whole stored map, so names absent from value do not linger.
    settings->setValue(keyOf(key), stored);
}

void settingsUserDefaults::removeObject(const std::string& key)
{
    // QSettings also removes everything below the key: removing "a" takes "a/b" with it.
    settings->remove(keyOf(key));
}

void settingsUserDefaults::synchronize()
{
    settings->sync();
}

} // namespace tvk::qt
