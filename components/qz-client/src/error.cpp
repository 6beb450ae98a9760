#include "qz/client/error.hpp"

#include "qz/client/texts.hpp"

#include <type_traits>

namespace qz::client {

namespace {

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

std::string ClientError::debug() const {
    return std::visit(
        Overload{
            [](const Api& e) {
                return "Api { status: " + std::to_string(e.status) + ", code: " + quoted(e.code) +
                       ", message: " + quoted(e.message) + " }";
            },
            [](const Network& e) { return "Network(" + quoted(e.text) + ")"; },
            [](const InvalidUrl& e) { return "InvalidUrl(" + quoted(e.text) + ")"; },
            [](const Io& e) {
                return "Io(" + quoted(e.code.message()) + ", code: " + std::to_string(e.code.value()) +
                       ")";
            },
            [](const Other& e) { return "Other(" + quoted(e.text) + ")"; },
        },
        kind_);
}

std::string ClientError::source() const {
    if (auto* n = as<Network>()) return n->text;
    if (auto* io = as<Io>()) return io->code.message();
    return {};
}

} // namespace qz::client
