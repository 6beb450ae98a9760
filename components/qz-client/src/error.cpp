/*
 * Turns the client's error variant into text for users, text for developers and the underlying
 * cause. Each of the three forms reads the same variant and changes nothing.
 */
#include "qz/client/error.hpp"

#include "qz/client/texts.hpp"

#include <type_traits>

namespace qz::client {

namespace {

// Merges several lambdas into one visitor. None of those used here is generic, so an alternative
// added to the variant without its own lambda stops the build.
template <class... F> struct Overload : F... {
    using F::operator()...;
};
template <class... F> Overload(F...) -> Overload<F...>;

std::string concat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

// Debug strings quote their contents the way a developer reads them back.
std::string quoted(std::string_view s) {
    // Only the quote and the backslash get a backslash in front; other bytes, line breaks too,
    // pass unchanged. So a"b becomes "a\"b".
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string ClientError::display() const {
    return std::visit(
        Overload{
            [](const Api& e) { return e.message; },
            [](const Network& e) { return concat(texts::kNetwork, e.text); },
            [](const InvalidUrl& e) { return concat(texts::kInvalidUrl, e.text); },
            [](const Io& e) { return concat(texts::kIo, e.code.message()); },
            [](const Other& e) { return e.text; },
        },
        kind_);
}

// Names the alternative and then its fields, as in Network("timed out") or Api { status: 404,
// code: "gone", message: "No" }.
std::string ClientError::debug() const {
    std::string out;
    std::visit(Overload{
                   [&](const Api& e) {
                       out.append("Api { status: ").append(std::to_string(e.status));
                       out.append(", code: ").append(quoted(e.code));
                       out.append(", message: ").append(quoted(e.message)).append(" }");
                   },
                   [&](const Network& e) { out.append("Network(").append(quoted(e.text)).append(")"); },
                   [&](const InvalidUrl& e) { out.append("InvalidUrl(").append(quoted(e.text)).append(")"); },
                   [&](const Io& e) {
                       out.append("Io(").append(quoted(e.code.message()));
                       out.append(", code: ").append(std::to_string(e.code.value())).append(")");
                   },
                   [&](const Other& e) { out.append("Other(").append(quoted(e.text)).append(")"); },
               },
               kind_);
    return out;
}

// Only Network and Io wrap a lower cause; the other kinds give an empty string.
std::string ClientError::source() const {
    if (auto* n = as<Network>()) return n->text;
    if (auto* io = as<Io>()) return io->code.message();
    return {};
}

} // namespace qz::client
