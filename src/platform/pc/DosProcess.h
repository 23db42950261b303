// What DOS tells and keeps for the running program, as the start-up and the end ask
// it: the version, the memory granted, the interrupt vectors, the standard handles'
// device information and the break checking setting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class DosProcess {
  public:
    virtual ~DosProcess() = default;

    virtual DosVersion dosVersion() = 0;
    virtual LowestLayerFault lowestLayerFault() = 0;
    // Bytes of memory that DOS grants the program.
    virtual std::size_t grantedMemory() = 0;
    virtual std::uint32_t interruptVector(std::uint8_t number) = 0;
    virtual void setInterruptVector(std::uint8_t number, std::uint32_t handler) = 0;
    virtual DeviceInfo deviceInfo(StdHandle handle) = 0;
    virtual bool extendedBreakChecking() = 0;
    virtual void setExtendedBreakChecking(bool on) = 0;
};

}  // namespace oxu::platform
