/*
 * Chooses which settings store the program uses and implements the one that lives in memory. Each
 * value keeps the type it was set with, and conversion happens on reading: the float, integer and
 * bool getters share numberForKey, while strings and dictionaries are returned only when stored as
 * such. Getters look keys up with find, so reading an absent key adds nothing.
 */
#include "platform/user_defaults.h"

#include <charconv>

namespace tvk {

namespace {
userDefaults* installedStore = nullptr;
}

userDefaults& standardUserDefaults()
{
    // Made at the first call and kept until the program ends. Values written here before a store
    // is installed are not copied into it, but show again once the store is set back to null.
    static memoryUserDefaults inMemory;
    return installedStore ? *installedStore : inMemory;
}

void setStandardUserDefaults(userDefaults* store)
{
    installedStore = store;
}

bool memoryUserDefaults::hasObject(const std::string& key) const
{
    return values.contains(key);
}

double memoryUserDefaults::numberForKey(const std::string& key) const
{
    const auto found = values.find(key);
    if (found == values.end()) return 0.0;
    // std::visit needs an overload for each type the variant can hold, so a new stored type needs
    // one here too.
    struct toNumber {
        double operator()(double number) const { return number; }
        double operator()(int64_t number) const { return double(number); }
        double operator()(bool flag) const { return flag ? 1.0 : 0.0; }
        double operator()(const std::string& text) const
        {
            double number = 0.0;
            // The result code is ignored: "12.5px" gives 12.5, while "abc" or text with a leading
            // space leaves the 0.0 set above.
            std::from_chars(text.data(), text.data() + text.size(), number);
            return number;
        }
        double operator()(const integerDictionary&) const { return 0.0; }
    };
    return std::visit(toNumber{}, found->second);
}

float memoryUserDefaults::floatForKey(const std::string& key) const
{
    return float(numberForKey(key));
}

int32_t memoryUserDefaults::integerForKey(const std::string& key) const
{
    // The cast cuts off the fraction: 2.9 reads as 2 and -2.9 as -2.
    return int32_t(numberForKey(key));
}

bool memoryUserDefaults::boolForKey(const std::string& key) const
{
    // Text counts by its number, so "1" is true, but the word "true" parses as 0 and reads as
    // false.
    return numberForKey(key) != 0.0;
}

std::string memoryUserDefaults::stringForKey(const std::string& key) const
{
    const auto found = values.find(key);
    if (found == values.end()) return {};
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    return {};
}

userDefaults::integerDictionary memoryUserDefaults::dictionaryForKey(const std::string& key) const
{
    const auto found = values.find(key);
    if (found == values.end()) return {};
    if (const auto* dictionary = std::get_if<integerDictionary>(&found->second)) return *dictionary;
    return {};
}

void memoryUserDefaults::setFloat(const std::string& key, float number)
{
    // The variant has no float; widening to double is exact, so floatForKey returns the same
    // number.
    values[key] = double(number);
}

void memoryUserDefaults::setInteger(const std::string& key, int32_t number)
{
    values[key] = int64_t(number);
}

void memoryUserDefaults::setBool(const std::string& key, bool flag)
{
    values[key] = flag;
}

void memoryUserDefaults::setString(const std::string& key, const std::string& text)
{
    values[key] = text;
}

void memoryUserDefaults::setDictionary(const std::string& key, const integerDictionary& dictionary)
{
    values[key] = dictionary;
}

void memoryUserDefaults::removeObject(const std::string& key)
{
    values.erase(key);
}

} // namespace tvk
