// The engine's synthetic records, so that the record rules can be checked from the shell.
#include "probe_records.hpp"
#include "records.hpp"

namespace qz::probe {
namespace {

using namespace qz::protocol::testing;

const RecordRegistrar<ProbeRecord> probe_record{"ProbeRecord"};
const RecordRegistrar<std::vector<ProbeRecord>> probe_record_list{"ProbeRecordList"};
const RecordRegistrar<ProbeBox> probe_box{"ProbeBox"};
const RecordRegistrar<ProbeTool> probe_tool{"ProbeTool"};
const RecordRegistrar<ProbeKind> probe_kind{"ProbeKind"};

} // namespace
} // namespace qz::probe
