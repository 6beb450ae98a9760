// The text of an unsealed error answer: its body decoded by the charset of its content type,
// and the standard reason phrases of HTTP statuses.
#include "api_answer_text.hpp"

#include "detail/ascii.hpp"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

namespace qz::client::detail {

namespace {

// The charset parameter of a content type, unquoted; empty when there is none.
std::string charset_of(std::string_view type) {
    for (std::size_t at = type.find(';'); at != std::string_view::npos; at = type.find(';', at + 1)) {
        std::string_view param = type.substr(at + 1);
        param = param.substr(0, param.find(';'));
        while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || !iequals(param.substr(0, eq), "charset")) continue;
        std::string_view value = param.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decodes with ICU's converter for the label; malformed input becomes U+FFFD. Nothing when
// the label is unknown.
std::optional<std::string> decode_as(const char* label, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterClose> conv(ucnv_open(label, &status));
    if (U_FAILURE(status) || !conv) return std::nullopt;
    std::u16string wide(bytes.size() * 2 + 2, u'\0');
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(wide.data()),
                                    static_cast<int32_t>(wide.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    wide.resize(static_cast<std::size_t>(n));
    std::string out(wide.size() * 3 + 1, '\0');
    int32_t len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len,
                       reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                       0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(len));
    return out;
}

} // namespace

std::string answer_text(std::string_view bytes, std::optional<std::string_view> content_type) {
    // A byte-order mark decides before any label.
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    const char* label = nullptr;
    if (starts("\xEF\xBB\xBF")) {
        label = "UTF-8";
        bytes.remove_prefix(3);
    } else if (starts("\xFE\xFF")) {
        label = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (starts("\xFF\xFE")) {
        label = "UTF-16LE";
        bytes.remove_prefix(2);
    }
    std::string charset = label ? std::string(label) : content_type ? charset_of(*content_type) : std::string();
    if (!charset.empty())
        if (auto text = decode_as(charset.c_str(), bytes)) return std::move(*text);
    if (auto text = decode_as("UTF-8", bytes)) return std::move(*text);
    return {};
}

std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
    }
}

} // namespace qz::client::detail
