// Sealing, frames, request contexts, URLs, address rules, UUIDs and form encoding.
#include "probe.hpp"
#include "qz/protocol/json/value.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "qz/protocol/uuid.hpp"
#include "test_data.hpp"

#include <iostream>
#include <optional>
#include <sstream>

namespace qz::probe {
namespace {

namespace transport = qz::protocol::transport;
namespace json = qz::protocol::json;
using qz::protocol::Url;

// Writes two lowercase digits for each byte, high half first, so the byte 0x3A becomes "3a". Empty
// input gives an empty string.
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

// Turns the decoder's exception into an empty result, so that callers can report bad hex as an
// ordinary failure.
std::optional<transport::Bytes> from_hex(std::string_view text) {
    // Shell pipes usually end the text with a newline, which is not a hex digit. Only trailing
    // characters are dropped; spaces at the start or in the middle still reach the decoder.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    try {
        return test::from_hex(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Keeps a missing value apart from an empty one: the first prints null, the second "".
json::Value text_or_null(const std::optional<std::string>& s) {
    return s ? json::Value(*s) : json::Value(nullptr);
}

void print_json(json::Object members) {
    std::string out;
    json::write_value(out, json::Value(std::move(members)));
    std::cout << out << '\n';
}

// Reads a JSON array of [key, value] text pairs.
std::optional<std::vector<std::pair<std::string, std::string>>> read_pairs(std::string_view text) {
    // Text that does not parse and a document whose root is not an array give the same empty
    // result, which the caller reports with one message.
    auto doc = json::Document::parse(text);
    if (!doc || !doc->root().is_array())
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& p : doc->root().as_array()) {
        // The size is tested before the elements are indexed, and the order of these tests
        // matters. One bad entry rejects the whole input, so no partial list is returned.
        if (!p.is_array() || p.as_array().size() != 2 || !p.as_array()[0].is_string() ||
            !p.as_array()[1].is_string())
            return std::nullopt;
        // Order and repeated keys are kept: [["a","1"],["a","2"]] gives two pairs.
        pairs.emplace_back(p.as_array()[0].as_string(), p.as_array()[1].as_string());
    }
    return pairs;
}

const Registrar seal_cmd{
    "seal", "<secret> <context> — stdin plaintext; prints the sealed body in hex", [](Args args) {
        if (args.size() != 2)
            return usage("seal");
        // The plaintext is taken byte for byte, so a final newline is sealed too: piping in `echo
        // hi` seals three bytes.
        const std::string plain = read_stdin();
        auto body =
            transport::seal(transport::as_bytes(args[0]), args[1], transport::as_bytes(plain));
        if (!body)
            return fail("cannot seal");
        std::cout << to_hex(*body) << '\n';
        return int{kOk};
    }};

// The reverse of seal: it takes that command's hex output, with the same secret and context.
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
        // Written by length because the plaintext may hold zero bytes, and without an added
        // newline, so the output matches the sealed bytes exactly.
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
        // One Frames object serves the whole run because it carries the frame counter from line to
        // line; a new one per line would start the numbering again.
        transport::Frames frames(transport::as_bytes(args[0]), args[1], args[2] == "server");
        std::istringstream in(read_stdin());
        // A failed frame sets the exit code but does not stop the loop, and later successes do not
        // clear it, so the command returns 1 if any frame failed.
        int rc = kOk;
        // getline removes the newline, so it is not part of the frame. An empty line still counts
        // as a frame with empty content.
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
            // A line that is not hex never reaches decode; plain stays empty and the line is
            // reported below like a frame that does not open.
            if (body)
                plain = frames.decode(*body);
            if (plain) {
                std::cout.write(reinterpret_cast<const char*>(plain->data()),
                                static_cast<std::streamsize>(plain->size()));
                std::cout << '\n';
            } else {
                // fail prints on stdout, so the error stands in the output at the place of the
                // frame it belongs to.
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
        // The printed text can be passed as the context argument of seal and open to work on that
        // request's body.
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
        // The host is read only when the URL has one, and the port is widened to 64 bits for the
        // JSON value. Missing parts print as null, so all six keys are present for every URL that
        // parses.
        print_json({
            {"href", url->href()},
            {"host", url->has_host() ? json::Value(url->host()) : json::Value(nullptr)},
            {"port", url->port() ? json::Value(std::uint64_t{*url->port()}) : json::Value(nullptr)},
            {"path", url->path()},
            {"query", text_or_null(url->query())},
            {"fragment", text_or_null(url->fragment())},
        });
        return int{kOk};
    }};

const Registrar address_cmd{"address",
                            "<text> — prints {loopback, authenticated, local_certificate} of a URL",
                            [](Args args) {
                                if (args.size() != 1)
                                    return usage("address");
                                auto url = Url::parse(args[0]);
                                if (!url)
                                    return fail(protocol::to_text(url.error()));
                                // Stays empty, and prints as null, both when no port can be
                                // determined and when there is no local certificate for that port.
                                std::optional<std::string> cert;
                                if (auto port = url->port_or_known_default())
                                    if (auto path = transport::local_certificate(*port))
                                        cert = path->string();
                                print_json({
                                    {"loopback", transport::loopback(*url)},
                                    {"authenticated", transport::authenticated_url(*url)},
                                    {"local_certificate", text_or_null(cert)},
                                });
                                return int{kOk};
                            }};

const Registrar uuid_cmd{"uuid", "v4|v7 — prints a new UUID", [](Args args) {
                             // Only the exact lowercase words are accepted, so the choice below
                             // can treat anything other than v4 as v7.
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
        // An empty result prints no line at all, not even a blank one, and still succeeds; input
        // of the wrong shape has already failed above.
        if (!out.empty())
            std::cout << out << '\n';
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
