#pragma once

#include "Services.h"

#include <memory>

// The system's own services, all made here, for the platform the program was built for (CMake
// builds os/linux/ or os/windows/ behind the same class names). Made after the application
// object, as most of them need its event loop.
class SystemServices
{
public:
    SystemServices();
    ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    Services services();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};
