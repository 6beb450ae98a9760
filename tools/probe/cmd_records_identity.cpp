// Identity and organisation records for `qz-probe record` and `qz-probe arg`.
#include "qz/protocol/models.hpp"
#include "records.hpp"

namespace qz::probe {
namespace {
using namespace qz::protocol;
const RecordRegistrar<User> user{"User"};
} // namespace
} // namespace qz::probe
