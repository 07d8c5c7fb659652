#pragma once

#include <string>

#include "motors/framework/data_exchange_worker.h"

// The descriptor of a bone motor type that offers no settings besides its curves: it names the
// type for the panels and the bound motor by its own name.
class meshBonesDataWorker : public dataExchangeWorker {
public:
    meshBonesDataWorker(const std::string& type, const std::string& display, const std::string& text);

    std::string getNodeName() override;
};
