#pragma once

#include <string>

#include "motors/framework/data_exchange_worker.h"

// The descriptor of a deform motor type that offers no settings besides its curves: it names
// the type for the panels and the bound motor by its own name.
class meshDeformDataWorker : public dataExchangeWorker {
public:
    // editable: whether the deform panel offers its edit button for motors of this type.
    meshDeformDataWorker(const std::string& type, const std::string& display, const std::string& text,
                         bool editable);

    std::string getNodeName() override;
};
