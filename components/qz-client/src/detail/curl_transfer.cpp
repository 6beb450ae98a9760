/*
 * Runs one HTTP request on a curl easy handle. Transfer::make checks the method and headers before
 * building the handle, and the constructor passes curl pointers into the object itself, so the
 * object must stay in place and outlive the transfer. While curl runs, static callbacks receive
 * that object back, collect the answer or stream it to a sink, and feed the request body. A
 * callback that has to stop records its reason with fail() and returns a value curl takes as an
 * abort. outcome() then gives that recorded reason precedence over curl's own code.
 */
#include "detail/curl_transfer.hpp"

#include "detail/ascii.hpp"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

namespace qz::client::detail {

namespace {

// Bigger than curl's 16 KiB default so a bulk download needs fewer callbacks.
constexpr long kReceiveBuffer = 256 * 1024;

bool token_char(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// An empty name is refused as well; all_of alone would accept it.
bool valid_token(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return token_char(c); });
}

// Header values: tab and visible ASCII only, so a value can never end the header line.
bool valid_value(std::string_view s) {
    // Going through unsigned char makes bytes from 128 up compare as large numbers, so they are
    // refused whether or not char is signed.
    return std::all_of(s.begin(), s.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 32 && u <= 126);
    });
}

// The end also loses CR and LF because curl hands over header lines with their terminator. The
// blank line "\r\n" that closes a header block therefore trims to an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

ClientError network(std::string text, bool timeout = false) {
    return ClientError::Network{std::move(text), timeout};
}

} // namespace

qz::Result<std::shared_ptr<Transfer>, ClientError> Transfer::make(const HttpSettings& settings,
                                                                  Request request) {
    // Checked before any handle exists, so a refused request costs no curl resources.
    if (!valid_token(request.method)) return qz::unexpected(network("invalid HTTP method"));
    for (const auto& h : request.headers) {
        if (!valid_token(h.name)) return qz::unexpected(network("invalid header name"));
        // The value is not echoed: it may be a credential.
        if (!valid_value(h.value))
            return qz::unexpected(network("invalid header value for " + h.name));
    }
    std::shared_ptr<Transfer> t(new Transfer(settings, std::move(request)));
    // The constructor has no return value, so it signals failure through members: a null easy_
    // when curl gave no handle, error_ when an option was refused.
    if (t->easy_ == nullptr) return qz::unexpected(network("could not create an HTTP request"));
    if (t->error_) return qz::unexpected(std::move(*t->error_));
    return t;
}

// request_ is moved in before any option is set, so the pointers handed to curl refer to this
// object's copy rather than to the caller's.
Transfer::Transfer(const HttpSettings& settings, Request request)
    : request_(std::move(request)), tls_(settings.tls), max_body_(settings.max_body) {
    easy_ = curl_easy_init();
    if (easy_ == nullptr) return;

    CURLcode rc = CURLE_OK;
    // The first option that fails stops the later ones from being applied, and its code stays in
    // rc until the end of the constructor, where it becomes error_.
    auto set = [&](CURLoption opt, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, opt, value);
    };
    set(CURLOPT_PRIVATE, this);
    set(CURLOPT_URL, request_.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // The target goes out exactly as written: sealed requests bind it into their context.
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_USERAGENT, settings.user_agent.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    // Without a total timeout the option stays untouched, and curl then sets no limit on the whole
    // transfer.
    if (settings.total_timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.total_timeout->count()));
    // The "*" matches every host, so proxies named in the environment are bypassed too.
    if (settings.no_proxy) set(CURLOPT_NOPROXY, "*");
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_ERRORBUFFER, errbuf_.data());
    set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
    set(CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kUploadChunk));
    set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    set(CURLOPT_WRITEDATA, this);

    // The folder is cleared along with setting the file, otherwise curl's built-in certificate
    // folder would still add its own roots.
    if (settings.platform_ca_file) {
        set(CURLOPT_CAINFO, settings.platform_ca_file->c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    // Must come after the platform file block: both write the same two options and the last write
    // wins. on_ssl_ctx receives a pointer into tls_, which lives as long as this object.
    if (tls_) {
        // The anchor replaces every other trust: no bundle file or folder is loaded at all.
        set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(CURLOPT_SSL_CTX_FUNCTION, &Transfer::on_ssl_ctx);
        set(CURLOPT_SSL_CTX_DATA, &*tls_);
    }
    for (const auto& r : settings.resolve) resolve_ = curl_slist_append(resolve_, r.c_str());
    // curl keeps the list pointer without copying the list, so resolve_ is freed only in the
    // destructor.
    if (resolve_ != nullptr) set(CURLOPT_RESOLVE, resolve_);

    const bool is_post = request_.method == "POST";
    bool has_body = true;
    // POSTFIELDS is not copied by curl; the bytes stay in request_ for the whole transfer. The
    // size is set explicitly because the body is binary and may contain zero bytes.
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&request_.body)) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes->size()));
        // Never a null pointer here: curl would then read the body from standard input.
        static const char kEmpty[] = "";
        set(CURLOPT_POSTFIELDS, bytes->empty() ? static_cast<const void*>(kEmpty)
                                               : static_cast<const void*>(bytes->data()));
    } else if (auto* source = std::get_if<BodySource>(&request_.body)) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source->size));
        set(CURLOPT_READFUNCTION, &Transfer::on_read);
        set(CURLOPT_READDATA, this);
        set(CURLOPT_SEEKFUNCTION, &Transfer::on_seek);
        set(CURLOPT_SEEKDATA, this);
    } else {
        // NOBODY matters for HEAD: with only the method name changed, curl would wait for a body
        // that does not come.
        has_body = false;
        if (request_.method == "GET") set(CURLOPT_HTTPGET, 1L);
        else if (request_.method == "HEAD") set(CURLOPT_NOBODY, 1L);
    }
    // The name is overridden only where curl's own choice would differ. POST with a body, and GET
    // or HEAD without one, need nothing. PUT with a body runs as a POST renamed to PUT, DELETE
    // without a body as a GET renamed to DELETE, and a POST without a body also takes its name
    // from here.
    if (!(has_body ? is_post : request_.method == "GET" || request_.method == "HEAD"))
        set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());

    bool content_type = false;
    for (const auto& h : request_.headers) {
        // The length always comes from the body itself.
        if (iequals(h.name, "content-length")) continue;
        if (iequals(h.name, "content-type")) content_type = true;
        // "name;" is curl's way of sending a header with an empty value.
        std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // curl_slist_append copies the string, so the temporary line may go, but the list itself
        // must last until the handle is cleaned up.
        headers_ = curl_slist_append(headers_, line.c_str());
    }
    // No waiting for "100 Continue", and no invented form content type.
    headers_ = curl_slist_append(headers_, "Expect:");
    // A name followed by a bare colon tells curl to leave that header out.
    if (has_body && !content_type) headers_ = curl_slist_append(headers_, "Content-Type:");
    set(CURLOPT_HTTPHEADER, headers_);

    if (rc != CURLE_OK) error_ = network(curl_easy_strerror(rc));
}

Transfer::~Transfer() {
    // The handle goes first because it still refers to both lists. It must already be out of the
    // multi handle by then. Freeing a null list does nothing, so a half-built object can be
    // destroyed too.
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(resolve_);
}

std::string Transfer::redact(std::string text) const {
    for (const auto& h : request_.headers) {
        // An empty value has to be skipped: find("") matches at every position, so the replacement
        // loop would not end.
        if (!iequals(h.name, "authorization") || h.value.empty()) continue;
        for (auto at = text.find(h.value); at != std::string::npos; at = text.find(h.value, at))
            text.replace(at, h.value.size(), "[redacted]");
    }
    return text;
}

bool Transfer::over_cap(std::uint64_t size) {
    // A body of exactly the cap is allowed: with a cap of 100, size 100 passes and 101 fails.
    // Without a cap nothing is refused.
    if (!max_body_ || size <= *max_body_) return false;
    fail(network("the answer body is larger than " + std::to_string(*max_body_) + " bytes"));
    response_.body.clear();
    response_.body.shrink_to_fit();
    return true;
}

// Call it once: both the error and the response are moved out of the object.
qz::Result<Response, ClientError> Transfer::outcome(CURLcode code) {
    // Checked before the code, because a callback that aborts makes curl report a general write or
    // read error that hides the real cause.
    if (error_) return qz::unexpected(std::move(*error_));
    if (code != CURLE_OK) {
        std::string text = curl_easy_strerror(code);
        // The buffer starts zeroed, so a non-zero first byte means curl wrote a more specific
        // message than the code's standard text.
        if (errbuf_[0] != '\0') text.append(": ").append(errbuf_.data());
        return qz::unexpected(ClientError(ClientError::Network{
            redact(std::move(text)), code == CURLE_OPERATION_TIMEDOUT, code == CURLE_PARTIAL_FILE}));
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<std::uint16_t>(status);
    response_.streamed = to_sink_;
    return std::move(response_);
}

// curl passes one complete header line per call, without a terminating zero. Returning anything
// but n makes it abort the transfer.
size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    t->touch();
    if (t->head_done_) return n; // trailers
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer's headers are dropped.
        t->response_.headers.clear();
        auto sp = line.find(' ');
        t->response_.status = 0;
        if (sp != std::string_view::npos) {
            // Reads the digits after the first space and stops at the next other character:
            // "HTTP/1.1 404 Not Found" gives 404, and "HTTP/2 200" gives 200. The cap of 999 keeps
            // the value within 16 bits.
            unsigned v = 0;
            for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                v = v * 10 + static_cast<unsigned>(line[i] - '0');
            t->response_.status = static_cast<std::uint16_t>(std::min(v, 999u));
        }
        return n;
    }
    if (trim(line).empty()) {
        // A blank line after a 1xx status closes only an interim header block, so the head stays
        // open for the next status line.
        if (t->response_.status >= 200) {
            t->head_done_ = true;
            if (const auto& sink = t->request_.sink) {
                const auto status = t->response_.status;
                // Decided once, before the first body byte. Without an accept function only 2xx
                // answers go to the sink; a 404, for example, is collected in memory so its body
                // ends up in the response.
                t->to_sink_ = sink->accept ? sink->accept(status, t->response_.headers)
                                           : (status >= 200 && status <= 299);
            }
            // An announced length past the cap is refused before any of the body arrives.
            if (!t->to_sink_) {
                if (auto length = t->response_.header("content-length")) {
                    std::uint64_t v = 0;
                    bool digits = !length->empty();
                    for (char c : *length) {
                        // The limit leaves room for v * 10 + 9, so the next step cannot wrap. A
                        // length that is not a plain number, or is too large for this, is not
                        // judged here; on_write still counts the bytes that arrive.
                        if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) { digits = false; break; }
                        v = v * 10 + static_cast<std::uint64_t>(c - '0');
                    }
                    // Zero differs from the line's length, so curl stops; over_cap has already
                    // recorded the error.
                    if (digits && t->over_cap(v)) return 0;
                }
            }
        }
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    Header h{std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))};
    // Lower-case names let the content-length lookup above work however the server spelled it.
    std::transform(h.name.begin(), h.name.end(), h.name.begin(), ascii_lower);
    t->response_.headers.push_back(std::move(h));
    return n;
}

size_t Transfer::on_write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    t->touch();
    std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), n);
    if (t->to_sink_) {
        // The sink's error code is kept in error_, since curl itself would only report a failed
        // write.
        if (auto ec = t->request_.sink->write(piece)) {
            t->fail(ClientError::Io{ec});
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        // Checked before the insert, so the stored body does not grow past the cap. Streamed
        // bodies take the other branch and are not capped.
        if (t->over_cap(t->response_.body.size() + n)) return CURL_WRITEFUNC_ERROR;
        t->response_.body.insert(t->response_.body.end(), piece.begin(), piece.end());
    }
    // Counted only after the piece was stored or written, so progress does not include a rejected
    // piece.
    t->downloaded_ += n;
    if (t->request_.on_download) t->request_.on_download(t->downloaded_);
    return n;
}

size_t Transfer::on_read(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    auto& source = std::get<BodySource>(t->request_.body);
    t->touch();
    const std::uint64_t left = source.size - t->uploaded_;
    // Takes the smallest of curl's buffer, the upload chunk and what remains. With a size of 100
    // and 70 bytes sent, at most 30 are requested, so the source is not read past its announced
    // length.
    const size_t want = static_cast<size_t>(std::min<std::uint64_t>({size * count, kUploadChunk, left}));
    // Returning zero is how curl learns that the body is complete.
    if (want == 0) return 0;
    auto got = source.read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(data), want));
    if (!got) {
        t->fail(network("reading the request body failed: " + got.error().message()));
        return CURL_READFUNC_ABORT;
    }
    // Passing this zero on would look like a normal end of body although fewer bytes were sent
    // than the length header promised.
    if (*got == 0) {
        t->fail(network("the request body ended before its announced length"));
        return CURL_READFUNC_ABORT;
    }
    t->uploaded_ += *got;
    if (t->request_.on_upload) t->request_.on_upload(t->uploaded_);
    return *got;
}

int Transfer::on_seek(void* self, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(self);
    auto& source = std::get<BodySource>(t->request_.body);
    // Only a full rewind to the start is supported, which is what curl asks for when it must send
    // the body again. The source is rewound only after the offset and origin have been accepted.
    if (offset != 0 || origin != SEEK_SET || !source.rewind || !source.rewind())
        return CURL_SEEKFUNC_CANTSEEK;
    // Without this reset, on_read would work out the remaining bytes from the first attempt and
    // cut the second one short. Upload progress starts again from zero as well.
    t->uploaded_ = 0;
    return CURL_SEEKFUNC_OK;
}

CURLcode Transfer::on_ssl_ctx(CURL*, void* ssl_ctx, void* tls) {
    X509_STORE* store = static_cast<const TlsConfig*>(tls)->new_store();
    if (store == nullptr) return CURLE_OUT_OF_MEMORY;
    // The context takes over the reference to the store and releases its previous one, so the
    // store must not be freed here.
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
    return CURLE_OK;
}

} // namespace qz::client::detail
