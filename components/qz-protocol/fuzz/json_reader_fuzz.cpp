// The JSON reader on arbitrary bytes: every input kind, records, tagged values and documents.
// Checks that nothing crashes, that what reads as a value writes back to text that reads as
// the same value, and that a record read from text reads the same from its captured value.
#include "probe_records.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace json = qz::protocol::json;
using namespace qz::protocol::testing;

namespace {

template <class T> void typed(std::string_view in, const json::Value* captured) {
    auto a = json::from_bytes<T>(in);
    if (captured) {
        auto b = json::from_captured<T>(*captured);
        // Surplus array elements are the one place where the inputs may disagree.
        if (a && !b && b.error().message.find("elements in sequence") == std::string::npos)
            std::abort();
        (void)json::from_parsed<T>(*captured);
    }
    if (a) {
        auto again = json::from_text<T>(json::to_json(*a));
        if (!again || json::to_json(*again) != json::to_json(*a))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    auto v = json::from_bytes<json::Value>(in);
    if (v) {
        std::string out;
        json::write_value(out, *v);
        auto back = json::from_text<json::Value>(out);
        if (!back || !(*back == *v))
            std::abort();
        (void)json::Document(*v);
    }
    const json::Value* captured = v ? &*v : nullptr;
    typed<ProbeRecord>(in, captured);
    typed<ProbeBox>(in, captured);
    typed<ProbeTool>(in, captured);
    typed<std::vector<ProbeRecord>>(in, captured);
    return 0;
}
