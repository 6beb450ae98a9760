#include "qz/client/p2p/p2p_received_file.hpp"

#include "detail/blocking.hpp"
#include "qz/client/files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qz::client::p2p {

namespace asio = boost::asio;
namespace texts = receive_texts;
using qz::client::detail::on_blocking_pool;

namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::string with_reason(std::string_view text, const std::error_code& ec) {
    std::string out(text);
    out += ec.message();
    return out;
}

// Opened for writing, created when missing and emptied when present; never executable.
struct Opened {
    int fd = -1;
    std::error_code error;
};

Opened open_partial(const std::filesystem::path& part) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the POSIX call takes its mode so.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return {-1, last_error()};
    return {fd, {}};
}

std::error_code write_all(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Writes go straight to the descriptor, so nothing waits in a buffer of ours: the full sync
// is what makes the data durable. Closes the descriptor either way.
std::error_code sync_and_close(int fd) {
    std::error_code ec;
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            ec = last_error();
            break;
        }
    }
    ::close(fd);
    return ec;
}

} // namespace

ReceivedFile::ReceivedFile(asio::any_io_executor blocking, std::uint64_t expected_size,
                           std::filesystem::path destination, std::filesystem::path part)
    : blocking_(std::move(blocking)), expected_(expected_size),
      destination_(std::move(destination)), part_(std::move(part)) {}

ReceivedFile::~ReceivedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

asio::awaitable<std::optional<Outcome>>
ReceivedFile::check_header(Session& session, const std::optional<Link>& link, std::uint64_t size) {
    if (size == expected_)
        co_return std::nullopt;
    co_return Outcome::failed(co_await session.receiver_error(link, texts::kSizeChanged));
}

asio::awaitable<std::optional<Outcome>> ReceivedFile::open(Session& session,
                                                           const std::optional<Link>& link) {
    // Named: g++ 12 destroys a temporary closure of a co_await expression twice.
    auto work = [part = part_] {
        return open_partial(part);
    };
    auto opened = co_await on_blocking_pool(blocking_, std::move(work));
    if (opened.fd < 0) {
        const auto text = with_reason(texts::kCannotCreate, opened.error);
        co_return Outcome::failed(co_await session.receiver_error(link, text));
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = opened.fd;
    co_return std::nullopt;
}

asio::awaitable<std::optional<Outcome>>
ReceivedFile::data(Session& session, const std::optional<Link>& link, Bytes bytes) {
    if (fd_ < 0)
        co_return Outcome::failed(co_await session.receiver_error(link, texts::kDataBeforeHeader));
    received_ += bytes.size();
    if (received_ > expected_)
        co_return Outcome::failed(co_await session.receiver_error(link, texts::kTooMuchData));
    digest_.update(bytes);
    auto work = [fd = fd_, b = std::move(bytes)] {
        return write_all(fd, b);
    };
    auto written = co_await on_blocking_pool(blocking_, std::move(work));
    if (written) {
        const auto text = with_reason(texts::kWriteFailed, written);
        co_return Outcome::failed(co_await session.receiver_error(link, text));
    }
    co_return std::nullopt;
}

asio::awaitable<Outcome> ReceivedFile::done(Session& session, const std::optional<Link>& link,
                                            bool ack, std::string sha256,
                                            std::function<asio::awaitable<void>()> drain) {
    co_await session.report_received(received_, link, ack);
    const int fd = std::exchange(fd_, -1);
    if (fd < 0)
        co_return Outcome::failed(std::string(texts::kNoFile));

    auto sync = [fd] {
        return sync_and_close(fd);
    };
    auto synced = co_await on_blocking_pool(blocking_, std::move(sync));
    if (synced) {
        const auto text = with_reason(texts::kSaveFailed, synced);
        co_return Outcome::failed(co_await session.receiver_error(link, text));
    }

    // Exact comparison: the sender writes lower case, so upper case is a different text.
    if (received_ != expected_ || hex(digest_.finish()) != sha256)
        co_return Outcome::failed(co_await session.receiver_error(link, texts::kDigestMismatch));

    auto rename = [from = part_, to = destination_] {
        return files::rename_no_replace(from, to);
    };
    auto renamed = co_await on_blocking_pool(blocking_, std::move(rename));
    if (renamed) {
        const auto text = with_reason(texts::kSaveFailed, renamed);
        co_return Outcome::failed(co_await session.receiver_error(link, text));
    }

    if (auto finisher = session.take_finisher()) {
        auto finished = co_await (*finisher)();
        if (!finished)
            co_return Outcome::failed(co_await session.receiver_error(link, finished.error()));
    }

    session.report_progress(received_);
    if (link) {
        const Control ok = control::Ok{};
        (void)co_await link->send_control(ok);
    }
    if (drain)
        co_await drain();
    co_return Outcome::done();
}

} // namespace qz::client::p2p
