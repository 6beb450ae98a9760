// The WHATWG URL parser's state machine for absolute URLs, working on UTF-8 bytes: every code
// point that decides a state is ASCII, and percent-encoding a code point is the same as
// percent-encoding each of its UTF-8 bytes.
#include "qz/protocol/url.hpp"

#include "qz/protocol/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <idn2.h>

namespace qz::protocol {

std::string_view to_text(UrlError error) {
    switch (error) {
    case UrlError::RelativeUrlWithoutBase:
        return "relative URL without a base";
    case UrlError::EmptyHost:
        return "empty host";
    case UrlError::InvalidDomainCharacter:
        return "invalid domain character";
    case UrlError::InvalidInternationalDomainName:
        return "invalid international domain name";
    case UrlError::InvalidIpv4Address:
        return "invalid IPv4 address";
    case UrlError::InvalidIpv6Address:
        return "invalid IPv6 address";
    case UrlError::InvalidPort:
        return "invalid port number";
    }
    return "invalid URL";
}

namespace {

constexpr int kEof = -1;

// Percent-encode sets, each a superset of the one before it (the form set adds to component).
enum class Set : std::uint8_t {
    C0,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
    Component,
    Form
};

// Tells whether a byte must be percent-encoded in the given part of a URL. Form, Component,
// Userinfo and Path fall through to one another, each adding its own bytes, and SpecialQuery falls
// through to Query in the same way. Control bytes, DEL and non-ASCII bytes are encoded in every
// set.
bool in_set(unsigned char b, Set set) {
    if (b < 0x20 || b > 0x7E)
        return true;
    switch (set) {
    case Set::Form:
        if (b == '!' || (b >= '\'' && b <= ')') || b == '~')
            return true;
        [[fallthrough]];
    case Set::Component:
        // The range from '$' to '&' takes in '%', so Component and Form encode an existing escape
        // again. The other sets leave '%' alone, which is why "%20" in a parsed path stays "%20".
        if ((b >= '$' && b <= '&') || b == '+' || b == ',')
            return true;
        [[fallthrough]];
    case Set::Userinfo:
        if (b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
            b == '|')
            return true;
        [[fallthrough]];
    case Set::Path:
        if (b == '?' || b == '`' || b == '{' || b == '}')
            return true;
        return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case Set::SpecialQuery:
        if (b == '\'')
            return true;
        [[fallthrough]];
    case Set::Query:
        return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case Set::Fragment:
        return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case Set::C0:
        return false;
    }
    return false;
}

void append_encoded(std::string& out, unsigned char b, Set set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!in_set(b, set)) {
        out += static_cast<char>(b);
        return;
    }
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

void append_encoded(std::string& out, std::string_view text, Set set) {
    for (char c : text)
        append_encoded(out, static_cast<unsigned char>(c), set);
}

// Takes int so that kEof can be passed straight in; being negative, it matches none of the
// character classes here.
bool is_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}
bool is_hex(int c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
using text::hex_value;
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

bool forbidden_host(unsigned char c) {
    switch (c) {
    case 0:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// Adds the remaining control bytes, '%' and DEL to the host rule. It is applied after
// percent-decoding, so a '%' found then was not part of a valid escape or was itself encoded.
bool forbidden_domain(unsigned char c) {
    return forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Accepts '|' as well as ':', and the Path state rewrites the former to the latter. shorten_path
// therefore needs only the normalised form.
bool windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

bool single_dot(std::string_view s) {
    return s == "." || iequals(s, "%2e");
}
// The encoded spellings count too, because '%' is not in the Path set and "%2e" reaches the
// segment buffer unchanged.
bool double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A '%' without two hex digits
// after it is copied as it is.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One part of an IPv4 address in decimal, octal (leading 0) or hex (0x). Values beyond any
// address are clamped so that they stay too large without overflowing.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    int radix = 10;
    // "0x" alone leaves no digits and yields 0, as the loop below does not run. A single "0" is
    // too short for either prefix and is read as decimal.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        // A digit outside the radix makes the whole part invalid: "08" is octal by its prefix, and
        // 8 is no octal digit.
        if (radix == 16 && is_hex(c))
            d = hex_value(c);
        else if (radix == 10 && is_digit(c))
            d = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7')
            d = c - '0';
        else
            return std::nullopt;
        v = std::min(v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d),
                     kTooLarge);
    }
    return v;
}

// Returns at least one part, even for empty text, so callers may use back() without a check. A
// trailing dot yields an empty last part. The parts are views into s and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = s.find('.', start);
        parts.push_back(
            s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Decides whether a host must be an IPv4 address, looking only at the last label and ignoring one
// trailing dot. Once this says yes, a failure in parse_ipv4 is an error and the name is not tried
// as a domain.
bool ends_in_a_number(std::string_view s) {
    auto parts = split_dots(s);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit))
        return true;
    return ipv4_number(last).has_value();
}

// Reads one to four parts, where the last one fills all the bytes the others leave open. "127.1"
// has two parts, so 127 goes into the top byte and 1 into the low 24 bits, giving 127.0.0.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view s) {
    auto parts = split_dots(s);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n)
            return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    // The limit depends on the number of parts: 2^32 for a single part, 2^24 for two, 256 for
    // four. The value that ipv4_number clamps to is 2^40, which is above all of these.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size()))))
        return std::nullopt;
    std::uint64_t v = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        v += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(v);
}

// Reads the text between the brackets into eight 16-bit pieces. Pieces are stored from the left as
// they come; compress remembers the index just after "::", and the pieces read from there on are
// moved to the right end once the text is used up.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view s) {
    std::array<std::uint16_t, 8> a{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    auto at = [&](std::size_t i) {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : kEof;
    };
    if (at(p) == ':') {
        if (at(p + 1) != ':')
            return std::nullopt;
        p += 2;
        // Counting a piece here makes "::" stand for at least one zero piece. Index 0 stays zero
        // and the next piece goes to index 1.
        compress = ++piece;
    }
    while (at(p) != kEof) {
        if (piece == 8)
            return std::nullopt;
        if (at(p) == ':') {
            // A second "::" would leave the lengths of both gaps open.
            if (compress != -1)
                return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0)
                return std::nullopt;
            // The digits just read as hex belong to a dotted IPv4 tail, so they are read again as
            // decimal. The tail fills two pieces, so at most six may come before it.
            p -= length;
            if (piece > 6)
                return std::nullopt;
            int seen = 0;
            while (at(p) != kEof) {
                int v4 = -1;
                if (seen > 0) {
                    if (at(p) == '.' && seen < 4)
                        ++p;
                    else
                        return std::nullopt;
                }
                if (!is_digit(at(p)))
                    return std::nullopt;
                while (is_digit(at(p))) {
                    const int n = at(p) - '0';
                    if (v4 == -1)
                        v4 = n;
                    else if (v4 == 0)
                        return std::nullopt;
                    else
                        v4 = v4 * 10 + n;
                    if (v4 > 255)
                        return std::nullopt;
                    ++p;
                }
                // Two octets share a piece: 127 and then 0 make 0x7F00. The index moves on after
                // the second and fourth octet.
                a[piece] = static_cast<std::uint16_t>(a[piece] * 0x100 + v4);
                ++seen;
                if (seen == 2 || seen == 4)
                    ++piece;
            }
            if (seen != 4)
                return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon must be followed by another piece, so "1:" fails here, while "1::"
            // goes on to the compression branch.
            if (at(p) == kEof)
                return std::nullopt;
        } else if (at(p) != kEof) {
            return std::nullopt;
        }
        a[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        // For "::1" compress is 1 and piece is 2, so one swap exchanges a[7] with a[1] and yields
        // seven zeros and a 1. Working from the last piece backwards keeps the order of the pieces
        // moved.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(a[piece], a[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return a;
}

std::string serialize_ipv4(std::uint32_t v) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += std::to_string((v >> (8 * i)) & 0xFF);
        if (i > 0)
            out += '.';
    }
    return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
    // The first longest run of two or more zero pieces becomes "::".
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (a[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && a[j] == 0)
            ++j;
        // Strictly greater, starting from a length of 1, so a lone zero is not shortened and the
        // first of two equal runs wins: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            // The piece before the run has already written one colon, so only a run at the very
            // start needs both. The index then skips the run, less the one step the loop adds
            // itself.
            out += (i == 0) ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        char buf[4];
        auto end = std::to_chars(buf, buf + 4, a[i], 16).ptr;
        for (char* c = buf; c != end; ++c)
            out += kHex[hex_value(*c)];
        if (i != 7)
            out += ':';
    }
    out += ']';
    return out;
}

// The result of parse_host, handed to the Url by set_host. The text holds the serialised host, and
// v4 or v6 carries a value only for the matching kind.
struct Host {
    HostKind kind = HostKind::None;
    std::string text;
    std::uint32_t v4 = 0;
    std::array<std::uint16_t, 8> v6{};
};

bool ascii_only(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Such names are ASCII already but still go through the IDN library, which checks the encoded
// label.
bool has_punycode_label(std::string_view s) {
    for (auto label : split_dots(s))
        if (label.size() >= 4 && iequals(label.substr(0, 4), "xn--"))
            return true;
    return false;
}

// Domain to ASCII with UTS #46 non-transitional processing and no STD3 rules; plain ASCII
// names without A-labels are only lower-cased, as the rules allow.
Result<std::string, UrlError> domain_to_ascii(const std::string& domain) {
    if (ascii_only(domain) && !has_punycode_label(domain)) {
        std::string out = domain;
        std::transform(out.begin(), out.end(), out.begin(), lower);
        return out;
    }
    char* out = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(domain.c_str()),
                                  reinterpret_cast<std::uint8_t**>(&out), IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK || out == nullptr) {
        idn2_free(out);
        return unexpected(UrlError::InvalidInternationalDomainName);
    }
    // The library owns the buffer behind out, so the text is copied before it is freed.
    std::string result(out);
    idn2_free(out);
    return result;
}

// Classifies and normalises a host in a fixed order: a leading bracket means IPv6, an opaque host
// is only checked and encoded, and otherwise the text is decoded, mapped to ASCII, checked and
// perhaps read as IPv4. "%3127.1" therefore ends up as the address 127.0.0.1.
Result<Host, UrlError> parse_host(std::string_view input, bool opaque) {
    Host host;
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return unexpected(UrlError::InvalidIpv6Address);
        auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
        if (!v6)
            return unexpected(UrlError::InvalidIpv6Address);
        host.kind = HostKind::Ipv6;
        host.v6 = *v6;
        host.text = serialize_ipv6(*v6);
        return host;
    }
    if (opaque) {
        for (char c : input)
            if (forbidden_host(static_cast<unsigned char>(c)))
                return unexpected(UrlError::InvalidDomainCharacter);
        host.kind = HostKind::Opaque;
        append_encoded(host.text, input, Set::C0);
        return host;
    }
    auto ascii = domain_to_ascii(percent_decode(input));
    if (!ascii)
        return unexpected(ascii.error());
    if (ascii->empty())
        return unexpected(UrlError::EmptyHost);
    // The check has to follow decoding and mapping, as "a%2Fb" shows its slash only after them.
    for (char c : *ascii)
        if (forbidden_domain(static_cast<unsigned char>(c)))
            return unexpected(UrlError::InvalidDomainCharacter);
    if (ends_in_a_number(*ascii)) {
        auto v4 = parse_ipv4(*ascii);
        if (!v4)
            return unexpected(UrlError::InvalidIpv4Address);
        host.kind = HostKind::Ipv4;
        host.v4 = *v4;
        host.text = serialize_ipv4(*v4);
        return host;
    }
    host.kind = HostKind::Domain;
    host.text = std::move(*ascii);
    return host;
}

} // namespace

// Holds the Url under construction and its path as separate segments, so that ".." can remove a
// whole segment. run drives a state machine over the cleaned input, and the segments are joined
// into the Url at the end.
class UrlParser {
public:
    static Result<Url, UrlError> run(std::string_view raw);

private:
    enum class State {
        SchemeStart,
        Scheme,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        PathOrAuthority,
        Authority,
        Host,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    void set_host(Host h) {
        url_.host_kind_ = h.kind;
        url_.host_ = std::move(h.text);
        url_.ipv4_ = h.v4;
        url_.ipv6_ = h.v6;
    }
    void shorten_path() {
        if (url_.scheme_ == "file" && path_.size() == 1 &&
            normalized_windows_drive_letter(path_[0]))
            return;
        if (!path_.empty())
            path_.pop_back();
    }

    Url url_;
    std::vector<std::string> path_;
};

Result<Url, UrlError> UrlParser::run(std::string_view raw) {
    // Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20)
        raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20)
        raw.remove_suffix(1);
    std::string in;
    in.reserve(raw.size());
    for (char c : raw)
        if (c != '\t' && c != '\n' && c != '\r')
            in += c;

    UrlParser self;
    Url& url = self.url_;
    auto& path = self.path_;
    // Positions are signed because states step back with --p, and reads outside the input give
    // kEof.
    const auto n = static_cast<std::ptrdiff_t>(in.size());
    auto at = [&](std::ptrdiff_t i) {
        return (i >= 0 && i < n) ? static_cast<int>(static_cast<unsigned char>(in[i])) : kEof;
    };
    auto remaining_starts = [&](std::ptrdiff_t i, char c) {
        return at(i + 1) == c;
    };

    State state = State::SchemeStart;
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    bool special = false;

    // "?" opens the query and "#" the fragment, from any state that may end in them.
    auto enter_query_or_fragment = [&](int c) {
        if (c == '?') {
            url.query_.emplace();
            state = State::Query;
        } else if (c == '#') {
            url.fragment_.emplace();
            state = State::Fragment;
        }
    };
    // Parses the buffer as the host; a file URL's "localhost" is the empty host.
    auto take_host = [&](bool opaque) -> std::optional<UrlError> {
        auto host = parse_host(buffer, opaque);
        if (!host)
            return host.error();
        if (url.scheme_ == "file" && host->kind == HostKind::Domain && host->text == "localhost") {
            host->kind = HostKind::Empty;
            host->text.clear();
        }
        self.set_host(std::move(*host));
        buffer.clear();
        return std::nullopt;
    };

    // Each turn handles one character and the loop then moves on by one. A state that does --p
    // hands the same character to the next state, and the end of input is passed through the
    // states as a character of its own.
    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = at(p);
        // A backslash counts as a slash only in special schemes. The flag is worked out anew each
        // turn because special is not known until the scheme has been read.
        const bool slash = c == '/' || (special && c == '\\');
        switch (state) {
        case State::SchemeStart:
            if (is_alpha(c)) {
                buffer += lower(static_cast<char>(c));
                state = State::Scheme;
            } else {
                return unexpected(UrlError::RelativeUrlWithoutBase);
            }
            break;
        case State::Scheme:
            if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                buffer += lower(static_cast<char>(c));
            } else if (c == ':') {
                url.scheme_ = std::move(buffer);
                buffer.clear();
                special = url.special();
                if (url.scheme_ == "file") {
                    state = State::File;
                } else if (special) {
                    state = State::SpecialAuthoritySlashes;
                } else if (remaining_starts(p, '/')) {
                    state = State::PathOrAuthority;
                    ++p;
                } else {
                    url.opaque_path_ = true;
                    state = State::OpaquePath;
                }
            } else {
                return unexpected(UrlError::RelativeUrlWithoutBase);
            }
            break;
        case State::SpecialAuthoritySlashes:
            state = State::SpecialAuthorityIgnoreSlashes;
            if (c == '/' && remaining_starts(p, '/'))
                ++p;
            else
                --p;
            break;
        case State::SpecialAuthorityIgnoreSlashes:
            if (c != '/' && c != '\\') {
                state = State::Authority;
                --p;
            }
            break;
        case State::PathOrAuthority:
            if (c == '/') {
                state = State::Authority;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::Authority:
            if (c == '@') {
                if (at_sign_seen)
                    buffer.insert(0, "%40");
                at_sign_seen = true;
                for (char b : buffer) {
                    // Only the first colon separates name and password. The flag outlives this
                    // loop, so later colons, even after another '@', are encoded into the
                    // password.
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_encoded(password_token_seen ? url.password_ : url.username_,
                                   static_cast<unsigned char>(b), Set::Userinfo);
                }
                buffer.clear();
            } else if (c == kEof || slash || c == '?' || c == '#') {
                if (at_sign_seen && buffer.empty())
                    return unexpected(UrlError::EmptyHost);
                // Goes back to the first character after the last '@', or to the start of the
                // authority, because the buffered text was host and port. The extra 1 makes up for
                // the loop's own step.
                p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::Host;
            } else {
                buffer += static_cast<char>(c);
            }
            break;
        case State::Host:
            // Colons inside brackets belong to an IPv6 address and do not start a port.
            if (c == ':' && !inside_brackets) {
                if (buffer.empty())
                    return unexpected(UrlError::EmptyHost);
                if (auto error = take_host(!special))
                    return unexpected(*error);
                state = State::Port;
            } else if (c == kEof || slash || c == '?' || c == '#') {
                --p;
                if (special && buffer.empty())
                    return unexpected(UrlError::EmptyHost);
                if (buffer.empty())
                    url.host_kind_ = HostKind::Empty;
                else if (auto error = take_host(!special))
                    return unexpected(*error);
                state = State::PathStart;
            } else {
                if (c == '[')
                    inside_brackets = true;
                if (c == ']')
                    inside_brackets = false;
                buffer += static_cast<char>(c);
            }
            break;
        case State::Port:
            if (is_digit(c)) {
                buffer += static_cast<char>(c);
            } else if (c == kEof || slash || c == '?' || c == '#') {
                if (!buffer.empty()) {
                    std::uint32_t port = 0;
                    for (char d : buffer) {
                        port = port * 10 + static_cast<std::uint32_t>(d - '0');
                        // Testing after each digit keeps the number from overflowing however many
                        // digits follow. Leading zeros do no harm: "0080" is 80.
                        if (port > 65535)
                            return unexpected(UrlError::InvalidPort);
                    }
                    if (default_port(url.scheme_) == port)
                        url.port_.reset();
                    else
                        url.port_ = static_cast<std::uint16_t>(port);
                    buffer.clear();
                }
                state = State::PathStart;
                --p;
            } else {
                return unexpected(UrlError::InvalidPort);
            }
            break;
        case State::File:
            url.host_kind_ = HostKind::Empty;
            if (c == '/' || c == '\\') {
                state = State::FileSlash;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::FileSlash:
            if (c == '/' || c == '\\') {
                state = State::FileHost;
            } else {
                state = State::Path;
                --p;
            }
            break;
        case State::FileHost:
            if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --p;
                if (windows_drive_letter(buffer)) {
                    // The drive letter stays in the buffer and becomes the first path segment.
                    state = State::Path;
                } else if (buffer.empty()) {
                    url.host_kind_ = HostKind::Empty;
                    state = State::PathStart;
                } else {
                    if (auto error = take_host(false))
                        return unexpected(*error);
                    state = State::PathStart;
                }
            } else {
                buffer += static_cast<char>(c);
            }
            break;
        case State::PathStart:
            if (special) {
                state = State::Path;
                if (c != '/' && c != '\\')
                    --p;
            } else if (c == '?' || c == '#') {
                enter_query_or_fragment(c);
            } else if (c != kEof) {
                state = State::Path;
                if (c != '/')
                    --p;
            }
            break;
        case State::Path:
            if (c == kEof || slash || c == '?' || c == '#') {
                // A dot segment at the end leaves an empty segment behind so that the trailing
                // slash survives: "/a/b/.." becomes "/a/". When a slash follows, the next segment
                // takes that place.
                if (double_dot(buffer)) {
                    self.shorten_path();
                    if (!slash)
                        path.emplace_back();
                } else if (single_dot(buffer) && !slash) {
                    path.emplace_back();
                } else if (!single_dot(buffer)) {
                    if (url.scheme_ == "file" && path.empty() && windows_drive_letter(buffer))
                        buffer[1] = ':';
                    path.push_back(std::move(buffer));
                }
                // After the move above the buffer's content is unspecified, so it is cleared
                // before reuse.
                buffer.clear();
                enter_query_or_fragment(c);
            } else {
                append_encoded(buffer, static_cast<unsigned char>(c), Set::Path);
            }
            break;
        case State::OpaquePath:
            if (c == '?' || c == '#')
                enter_query_or_fragment(c);
            else if (c != kEof)
                append_encoded(url.path_, static_cast<unsigned char>(c), Set::C0);
            break;
        case State::Query:
            if (c == '#' || c == kEof) {
                // Special schemes also encode the apostrophe in a query.
                append_encoded(*url.query_, buffer, special ? Set::SpecialQuery : Set::Query);
                buffer.clear();
                enter_query_or_fragment(c);
            } else {
                buffer += static_cast<char>(c);
            }
            break;
        case State::Fragment:
            if (c != kEof)
                append_encoded(*url.fragment_, static_cast<unsigned char>(c), Set::Fragment);
            break;
        }
        if (at(p) == kEof && p >= n)
            break;
    }
    // An opaque path was written straight into path_ and has no segments. Each segment gets a
    // leading slash, so a lone empty segment gives "/".
    if (!url.opaque_path_) {
        for (const auto& segment : path)
            url.path_.append("/").append(segment);
    }
    return std::move(self.url_);
}

Result<Url, UrlError> Url::parse(std::string_view input) {
    return UrlParser::run(input);
}

bool Url::special() const {
    return special_scheme(scheme_);
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

// Empty only when no port is stored and the scheme has no known default.
std::optional<std::uint16_t> Url::port_or_known_default() const {
    return port_ ? port_ : default_port(scheme_);
}

// Puts the parts together in URL order without further encoding, as they are stored encoded. A
// password without a user name is written as ":password@".
std::string Url::href() const {
    std::string out = scheme_;
    out += ':';
    if (host_kind_ != HostKind::None) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty())
                out.append(":").append(password_);
            out += '@';
        }
        out += host_;
        if (port_)
            out.append(":").append(std::to_string(*port_));
    } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
        // Keeps a path that begins with an empty segment from reading as a host.
        out += "/.";
    }
    out += path_;
    if (query_)
        out.append("?").append(*query_);
    if (fragment_)
        out.append("#").append(*fragment_);
    return out;
}

// Changes the scheme only if the rest of the URL stays valid under it. All checks come before the
// first assignment, so a refused call returns false and leaves the URL as it was.
bool Url::set_scheme(std::string_view scheme) {
    if (scheme.empty() || !is_alpha(scheme[0]))
        return false;
    std::string s;
    for (char c : scheme) {
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return false;
        s += lower(c);
    }
    // Special and other schemes differ in how hosts and paths are parsed, so a change from one
    // group to the other is refused: http to wss works, http to foo does not.
    if (special() != special_scheme(s))
        return false;
    if (s == "file" && (!username_.empty() || !password_.empty() || port_))
        return false;
    if (scheme_ == "file" && host_kind_ == HostKind::Empty)
        return false;
    scheme_ = std::move(s);
    if (port_ && default_port(scheme_) == port_)
        port_.reset();
    return true;
}

// Adds encoded pairs after the existing query, whose text is kept as it stands. If there is still
// nothing to write, the query is removed altogether, so no bare "?" remains.
void Url::append_query_pairs(std::span<const std::pair<std::string, std::string>> pairs) {
    std::string q = query_.value_or(std::string());
    for (const auto& [key, value] : pairs) {
        if (!q.empty())
            q += '&';
        append_form_urlencoded(q, key);
        q += '=';
        append_form_urlencoded(q, value);
    }
    if (q.empty())
        query_.reset();
    else
        query_ = std::move(q);
}

// A space becomes '+', and a literal '+' is in the Form set and becomes "%2B", so the two stay
// distinct: "a b+c" gives "a+b%2Bc".
void append_form_urlencoded(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == ' ')
            out += '+';
        else
            append_encoded(out, static_cast<unsigned char>(c), Set::Form);
    }
}

std::string form_urlencoded(std::span<const std::pair<std::string, std::string>> pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Each pair writes at least "=", so a non-empty output reliably means that a pair came
        // before, even one with empty key and value.
        if (!out.empty())
            out += '&';
        append_form_urlencoded(out, key);
        out += '=';
        append_form_urlencoded(out, value);
    }
    return out;
}

} // namespace qz::protocol
