#pragma once

// The auxiliary window controllers the application creates at start-up, in their fixed order,
// each named by its class and by the delegate getter that returns it. Each window's subsystem
// registers a factory for its class name, and start-up creates every registered one in the
// order below. A few windows are parts of another slot's window, which makes and owns them as
// its children (with the class name as object name); the registry finds those through their
// owner and never makes them. Main thread only.

#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

struct auxiliaryControllerSlot {
    const char* className;
    const char* getter;
    // The slot whose window makes and owns this one; null when the registry makes it.
    const char* owner = nullptr;
};

// The sixty, in creation order.
std::span<const auxiliaryControllerSlot> getAuxiliaryControllerSlots();

class controllerRegistry {
public:
    using factory = std::function<std::unique_ptr<QWidget>()>;

    // False, changing nothing, for a class that is not one of the slots or whose window an
    // owner makes.
    bool registerFactory(const std::string& className, factory make);

    // Creates the registered controllers in slot order; slots without a factory stay empty.
    void createControllers();
    // Null while the slot's controller is not created (for an owned one: while its owner is not,
    // or has not made it).
    QWidget* getController(const std::string& className) const;
    // The class names of the slots without a controller, in slot order.
    std::vector<std::string> getMissingControllers() const;

private:
    std::unordered_map<std::string, factory> factories;
    std::unordered_map<std::string, std::unique_ptr<QWidget>> controllers;
};

// Registers the factories of the controllers that are built so far.
void registerAuxiliaryControllers(controllerRegistry& registry);
