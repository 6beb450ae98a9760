#pragma once
// The relay registry: this device's pending relay requests as receiver and its running relay
// uploads as owner. Empty until the relay issue fills it.

namespace qz::desktop {

class Cloud {
public:
    void clear() {}
};

} // namespace qz::desktop
