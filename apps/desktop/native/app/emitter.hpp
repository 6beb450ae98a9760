#pragma once
// Events from the core to every web view of the program ("files://drag", "gateway://status").

#include <string>
#include <string_view>

namespace qz::desktop {

class Emitter {
public:
    virtual ~Emitter() = default;
    // `payload` is compact JSON text. Any thread; a failed emission is dropped.
    virtual void emit(std::string_view event, std::string payload) = 0;
};

} // namespace qz::desktop
