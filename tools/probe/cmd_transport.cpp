// Sealing, frames, request contexts, URLs, address rules, UUIDs and form encoding.
#include "probe.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "qz/protocol/uuid.hpp"
// The tests' small JSON and hex reader serves the probe too.
#include "../../components/qz-protocol/tests/support/mini_json.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>

namespace qz::probe {
namespace {

namespace transport = qz::protocol::transport;
using qz::protocol::Url;

std::string to_hex(transport::ByteView bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

std::optional<transport::Bytes> from_hex(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    try {
        return test::from_hex(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Minimal JSON for this file's output: strings, null, booleans.
std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string json_or_null(const std::optional<std::string>& s) {
    return s ? json_string(*s) : "null";
}

// Reads a JSON array of [key, value] text pairs.
std::optional<std::vector<std::pair<std::string, std::string>>> read_pairs(std::string_view text) {
    try {
        const auto doc = test::parse_json(text);
        if (doc.kind != test::JValue::Array)
            return std::nullopt;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& p : doc.items) {
            if (p.kind != test::JValue::Array || p.items.size() != 2 ||
                p.items[0].kind != test::JValue::String || p.items[1].kind != test::JValue::String)
                return std::nullopt;
            pairs.emplace_back(p.items[0].text, p.items[1].text);
        }
        return pairs;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const Registrar seal_cmd{
    "seal", "<secret> <context> — stdin plaintext; prints the sealed body in hex", [](Args args) {
        if (args.size() != 2)
            return usage("seal");
        const std::string plain = read_stdin();
        auto body =
            transport::seal(transport::as_bytes(args[0]), args[1], transport::as_bytes(plain));
        if (!body)
            return fail("cannot seal");
        std::cout << to_hex(*body) << '\n';
        return int{kOk};
    }};

const Registrar open_cmd{
    "open", "<secret> <context> — stdin sealed body in hex; prints the plaintext", [](Args args) {
        if (args.size() != 2)
            return usage("open");
        auto body = from_hex(read_stdin());
        if (!body)
            return fail("not hex");
        auto plain = transport::open(transport::as_bytes(args[0]), args[1], *body);
        if (!plain)
            return fail("does not open");
        std::cout.write(reinterpret_cast<const char*>(plain->data()),
                        static_cast<std::streamsize>(plain->size()));
        return int{kOk};
    }};

const Registrar frames_cmd{
    "frames",
    "<secret> <stream-id> <client|server> <encode|decode> — one frame per stdin line (plaintext "
    "to encode, hex to decode), numbered from 1; prints one line per frame",
    [](Args args) {
        if (args.size() != 4 || (args[2] != "client" && args[2] != "server") ||
            (args[3] != "encode" && args[3] != "decode"))
            return usage("frames");
        transport::Frames frames(transport::as_bytes(args[0]), args[1], args[2] == "server");
        std::istringstream in(read_stdin());
        int rc = kOk;
        for (std::string line; std::getline(in, line);) {
            if (args[3] == "encode") {
                auto frame = frames.encode(transport::as_bytes(line));
                if (frame)
                    std::cout << to_hex(*frame) << '\n';
                else
                    rc = fail("cannot seal frame " + std::to_string(frames.counter()));
                continue;
            }
            auto body = from_hex(line);
            std::optional<transport::MutableBytes> plain;
            if (body)
                plain = frames.decode(*body);
            if (plain) {
                std::cout.write(reinterpret_cast<const char*>(plain->data()),
                                static_cast<std::streamsize>(plain->size()));
                std::cout << '\n';
            } else {
                rc = fail("frame " + std::to_string(frames.counter()) + " does not open");
            }
        }
        return rc;
    }};

const Registrar http_context_cmd{
    "http-context", "<method> <path> <nonce> — prints the request's sealing context",
    [](Args args) {
        if (args.size() != 3)
            return usage("http-context");
        std::cout << transport::http_context(args[0], args[1], args[2]) << '\n';
        return int{kOk};
    }};

const Registrar url_cmd{
    "url", "<text> — prints href, host, port, path, query, fragment as JSON", [](Args args) {
        if (args.size() != 1)
            return usage("url");
        auto url = Url::parse(args[0]);
        if (!url)
            return fail(protocol::to_text(url.error()));
        std::cout << "{\"href\":" << json_string(url->href())
                  << ",\"host\":" << (url->has_host() ? json_string(url->host()) : "null")
                  << ",\"port\":" << (url->port() ? std::to_string(*url->port()) : "null")
                  << ",\"path\":" << json_string(url->path())
                  << ",\"query\":" << json_or_null(url->query())
                  << ",\"fragment\":" << json_or_null(url->fragment()) << "}\n";
        return int{kOk};
    }};

const Registrar address_cmd{
    "address", "<text> — prints {loopback, authenticated, local_certificate} of a URL",
    [](Args args) {
        if (args.size() != 1)
            return usage("address");
        auto url = Url::parse(args[0]);
        if (!url)
            return fail(protocol::to_text(url.error()));
        std::optional<std::string> cert;
        if (auto port = url->port_or_known_default())
            if (auto path = transport::local_certificate(*port))
                cert = path->string();
        std::cout << "{\"loopback\":" << (transport::loopback(*url) ? "true" : "false")
                  << ",\"authenticated\":"
                  << (transport::authenticated_url(*url) ? "true" : "false")
                  << ",\"local_certificate\":" << json_or_null(cert) << "}\n";
        return int{kOk};
    }};

const Registrar uuid_cmd{"uuid", "v4|v7 — prints a new UUID", [](Args args) {
                             if (args.size() != 1 || (args[0] != "v4" && args[0] != "v7"))
                                 return usage("uuid");
                             std::cout << protocol::to_string(args[0] == "v4" ? protocol::uuid_v4()
                                                                              : protocol::uuid_v7())
                                       << '\n';
                             return int{kOk};
                         }};

const Registrar form_cmd{
    "form-urlencode",
    "— stdin a JSON array of [key, value] pairs; prints the form-urlencoded query (nothing "
    "when empty)",
    [](Args args) {
        if (!args.empty())
            return usage("form-urlencode");
        auto pairs = read_pairs(read_stdin());
        if (!pairs)
            return fail("expected a JSON array of [key, value] text pairs");
        const std::string out = protocol::form_urlencoded(*pairs);
        if (!out.empty())
            std::cout << out << '\n';
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
