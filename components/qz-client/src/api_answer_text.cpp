// The text of an unsealed error answer: its body decoded by the charset of its content type,
// and the standard reason phrases of HTTP statuses.
#include "api_answer_text.hpp"

#include "detail/ascii.hpp"

#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace qz::client::detail {

namespace {

// The charset parameter of a content type, unquoted; empty when there is none.
std::string charset_of(std::string_view type) {
    // The first parameter named charset, in any letter case, wins. `text/html; a=1;
    // Charset="utf-8"` takes two steps: `a=1` is passed over, then `"utf-8"` loses its quotes and
    // `utf-8` is returned. A bare `charset=` gives an empty string, which the caller treats like a
    // missing parameter.
    for (std::size_t at = type.find(';'); at != std::string_view::npos;
         at = type.find(';', at + 1)) {
        std::string_view param = type.substr(at + 1);
        param = param.substr(0, param.find(';'));
        while (!param.empty() && (param.front() == ' ' || param.front() == '\t'))
            param.remove_prefix(1);
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || !iequals(param.substr(0, eq), "charset"))
            continue;
        std::string_view value = param.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // At least two characters are required because a lone quote is both front and back;
        // without the check, `size() - 2` would wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

// Lets `unique_ptr` own the converter, so each early return in `decode_as` closes it.
struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decodes with ICU's converter for the label; malformed input becomes U+FFFD. Nothing when
// the label is unknown.
std::optional<std::string> decode_as(const char* label, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterClose> conv(ucnv_open(label, &status));
    if (U_FAILURE(status) || !conv)
        return std::nullopt;
    // Two UTF-16 units are reserved per input byte, plus two more, so 3 bytes get room for 8 units
    // and an empty body still has a buffer. If the output did not fit, ICU would report an
    // overflow, which counts as a failure below.
    std::u16string wide(bytes.size() * 2 + 2, u'\0');
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(wide.data()),
                                    static_cast<int32_t>(wide.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    // `U_FAILURE` is true for errors only; an ICU warning, such as one about a missing terminator,
    // lets the text through.
    if (U_FAILURE(status))
        return std::nullopt;
    // `n` counts the units written, without the terminator, so the unused tail is cut before the
    // second conversion reads the size.
    wide.resize(static_cast<std::size_t>(n));
    // One UTF-16 unit needs at most three UTF-8 bytes: a surrogate pair takes four bytes for its
    // two units, and U+FFFD takes three. The extra byte leaves room for a terminator.
    std::string out(wide.size() * 3 + 1, '\0');
    int32_t len = 0;
    // ICU functions do nothing when handed a failed status, and a warning may remain from the
    // first conversion, so the second starts from a fresh one.
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                       reinterpret_cast<const UChar*>(wide.data()),
                       static_cast<int32_t>(wide.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(len));
    return out;
}

} // namespace

// Tries at most two decodings: the label from the byte-order mark or the content type, then UTF-8.
// The result owns its text and does not refer to `bytes`.
std::string answer_text(std::string_view bytes, std::optional<std::string_view> content_type) {
    // A byte-order mark decides before any label.
    auto starts = [&](std::string_view bom) {
        // `substr` clamps to the body's length, so a body shorter than the mark, even an empty
        // one, compares unequal without reading past its end.
        return bytes.substr(0, bom.size()) == bom;
    };
    const char* label = nullptr;
    if (starts("\xEF\xBB\xBF")) {
        label = "UTF-8";
        // The mark is removed once it has chosen the label, so it does not show up as U+FEFF at
        // the start of the text.
        bytes.remove_prefix(3);
    } else if (starts("\xFE\xFF")) {
        label = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (starts("\xFF\xFE")) {
        label = "UTF-16LE";
        bytes.remove_prefix(2);
    }
    std::string charset = label          ? std::string(label)
                          : content_type ? charset_of(*content_type)
                                         : std::string();
    // A label that ICU rejects is not an error here: control falls through to the UTF-8 attempt on
    // the same bytes.
    if (!charset.empty())
        if (auto text = decode_as(charset.c_str(), bytes))
            return std::move(*text);
    if (auto text = decode_as("UTF-8", bytes))
        return std::move(*text);
    // Reached when the UTF-8 conversion fails too; the caller gets empty text and no separate sign
    // of the failure.
    return {};
}

// The returned view points at a string literal, so it stays valid for the whole run and needs no
// copy.
std::string_view reason_phrase(std::uint16_t status) {
    struct Phrase {
        std::uint16_t status;
        std::string_view text;
    };
    static constexpr Phrase kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // A plain scan of the table, so the order of entries does not affect the result. A status in a
    // gap, such as 306, or outside the table, such as 599, gives an empty view.
    for (const auto& p : kPhrases)
        if (p.status == status)
            return p.text;
    return {};
}

} // namespace qz::client::detail
