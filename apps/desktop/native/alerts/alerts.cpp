#include "alerts/alerts.hpp"

namespace qz::desktop::alerts {

void deliver(const AppHandle&, std::string_view, std::string_view, bool) {}

} // namespace qz::desktop::alerts
