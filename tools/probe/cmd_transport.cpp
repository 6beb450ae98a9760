// Sealing, frames, request contexts, URLs, address rules, UUIDs and form encoding.
#include "probe.hpp"
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "qz/protocol/uuid.hpp"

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
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    transport::Bytes out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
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

// Reads a JSON array of [key, value] string pairs; just enough for form-urlencode's input.
class PairReader {
public:
    explicit PairReader(std::string_view s) : s_(s) {}

    std::optional<std::vector<std::pair<std::string, std::string>>> read() {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (!eat('['))
            return std::nullopt;
        if (!eat(']')) {
            do {
                std::optional<std::string> k, v;
                if (!eat('[') || !(k = string()) || !eat(',') || !(v = string()) || !eat(']'))
                    return std::nullopt;
                pairs.emplace_back(std::move(*k), std::move(*v));
            } while (eat(','));
            if (!eat(']'))
                return std::nullopt;
        }
        skip_ws();
        if (i_ != s_.size())
            return std::nullopt;
        return pairs;
    }

private:
    void skip_ws() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
            ++i_;
    }
    bool eat(char c) {
        skip_ws();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    std::optional<unsigned> hex4() {
        if (i_ + 4 > s_.size())
            return std::nullopt;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            const int d = c >= '0' && c <= '9'                     ? c - '0'
                          : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                   : -1;
            if (d < 0)
                return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
        }
        return v;
    }
    std::optional<std::string> string() {
        if (!eat('"'))
            return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size())
                return std::nullopt;
            const char e = s_[i_++];
            const char* simple = "\"\\/bfnrt";
            const char* mapped = "\"\\/\b\f\n\r\t";
            if (const char* at = std::strchr(simple, e); at != nullptr && e != '\0') {
                out += mapped[at - simple];
                continue;
            }
            if (e != 'u')
                return std::nullopt;
            auto cp = hex4();
            if (!cp)
                return std::nullopt;
            if (*cp >= 0xD800 && *cp < 0xDC00 && s_.substr(i_, 2) == "\\u") {
                i_ += 2;
                auto lo = hex4();
                if (!lo)
                    return std::nullopt;
                *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*lo - 0xDC00);
            }
            put_utf8(out, *cp);
        }
        return std::nullopt;
    }
    static void put_utf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            return;
        }
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else {
            if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            }
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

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
        auto pairs = PairReader(read_stdin()).read();
        if (!pairs)
            return fail("expected a JSON array of [key, value] text pairs");
        const std::string out = protocol::form_urlencoded(*pairs);
        if (!out.empty())
            std::cout << out << '\n';
        return int{kOk};
    }};

} // namespace
} // namespace qz::probe
