/*
 * Replaces the data channel and peer connection with in-memory ones, so transfer code can run
 * without a network. The test pushes link events into FakeChannel and the code under test draws
 * them from the source that events() returns; what the code sends is kept in texts and chunks.
 * Texts are recorded under a mutex and announced by a condition variable, so a test thread can
 * wait for them. FakePc hands out the one channel it was built with and remembers the descriptions
 * it was given.
 */
#pragma once
// A fake WebRTC stack for the transfer tests: a data channel whose events the test feeds and
// whose messages it reads, and a peer connection around it.

#include "qz/client/p2p/rtc.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qz::client::test {

namespace fake_rtc_detail {
namespace asio = boost::asio;
using p2p::Bytes;
using p2p::LinkEvent;
using p2p::LinkEventSource;
namespace rtc = client::rtc;
template <class T> using StackResult = qz::Result<T, std::string>;

// A data channel whose events the test feeds and whose messages it reads.
struct FakeChannel : rtc::DataChannel {
    using Events =
        asio::experimental::concurrent_channel<void(boost::system::error_code, LinkEvent)>;
    // Up to 64 events wait in the queue until a source reads them.
    explicit FakeChannel(const asio::any_io_executor& ex)
        : events_(std::make_shared<Events>(ex, 64)), held_(std::make_shared<Held>(ex, 1)) {}

    // From this many texts on, a text is recorded and its send then never completes: a peer
    // that stopped reading.
    std::optional<std::size_t> hold_from;

    // Guards texts and chunks; hold it when reading them while the code under test may still send.
    std::mutex mutex;
    std::condition_variable sent;
    std::vector<std::string> texts;
    std::vector<Bytes> chunks;

    // Counts every text since construction, not just new ones, and returns false if fewer than n
    // came within 15 seconds.
    bool wait_texts(std::size_t n) {
        std::unique_lock lock(mutex);
        return sent.wait_for(lock, std::chrono::seconds(15), [&] { return texts.size() >= n; });
    }

    // try_send does not wait: with 64 events already queued, or after close(), the event is
    // dropped.
    void push(LinkEvent e) { (void)events_->try_send(boost::system::error_code{}, std::move(e)); }

    std::string label() const override { return "qz-file"; }
    std::unique_ptr<LinkEventSource> events() override {
        // Shares ownership of the queue, so a source may outlive the channel. Two sources would
        // split the events, as each event goes to one reader.
        struct Source : LinkEventSource {
            std::shared_ptr<Events> ch;
            asio::awaitable<std::optional<LinkEvent>> next() override {
                // as_tuple delivers a closed queue as an error code instead of an exception, and
                // that becomes the empty optional that ends the stream.
                auto [ec, e] = co_await ch->async_receive(asio::as_tuple(asio::use_awaitable));
                if (ec)
                    co_return std::nullopt;
                co_return std::move(e);
            }
        };
        auto s = std::make_unique<Source>();
        s->ch = events_;
        return s;
    }
    // Also wakes a source that is waiting in next(), which then reports the end.
    void close() override { events_->close(); }
    asio::awaitable<StackResult<void>> send_text(std::string text) override {
        bool hold = false;
        {
            // The lock ends with this block because the coroutine may suspend below and must not
            // keep the mutex while it does.
            std::lock_guard lock(mutex);
            texts.push_back(std::move(text));
            // With hold_from 3, the first two sends complete; the third is recorded and then
            // hangs. The size already includes the current text.
            hold = hold_from && texts.size() >= *hold_from;
        }
        sent.notify_all();
        if (hold)
            (void)co_await held_->async_receive(asio::as_tuple(asio::use_awaitable));
        co_return StackResult<void>{};
    }
    // Ignores hold_from and does not signal, so wait_texts() does not react to chunks.
    asio::awaitable<StackResult<void>> send_binary(Bytes data) override {
        std::lock_guard lock(mutex);
        chunks.push_back(std::move(data));
        co_return StackResult<void>{};
    }

private:
    using Held = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
    std::shared_ptr<Events> events_;
    std::shared_ptr<Held> held_; // nothing is ever sent on it
};

// A peer connection that offers (or answers) at once and records the remote descriptions.
struct FakePc : rtc::PeerConnection {
    explicit FakePc(std::shared_ptr<FakeChannel> c) : channel(std::move(c)) {}
    std::shared_ptr<FakeChannel> channel;
    std::mutex mutex;
    std::optional<rtc::SessionDescription> local;
    std::vector<std::string> remotes;
    std::optional<std::string> label;
    bool closed = false;

    asio::awaitable<StackResult<rtc::SessionDescription>> create_offer() override {
        co_return rtc::SessionDescription{rtc::SdpType::offer, "v=0 offer"};
    }
    asio::awaitable<StackResult<rtc::SessionDescription>> create_answer() override {
        co_return rtc::SessionDescription{rtc::SdpType::answer, "v=0 answer"};
    }
    asio::awaitable<StackResult<void>> set_local_description(rtc::SessionDescription d) override {
        std::lock_guard lock(mutex);
        local = std::move(d);
        co_return StackResult<void>{};
    }
    asio::awaitable<StackResult<void>> set_remote_description(rtc::SessionDescription d) override {
        std::lock_guard lock(mutex);
        // Only the SDP text is kept, in order of arrival; the type is dropped.
        remotes.push_back(d.sdp);
        co_return StackResult<void>{};
    }
    asio::awaitable<StackResult<void>> add_ice_candidate(rtc::IceCandidate) override {
        co_return StackResult<void>{};
    }
    // Empty until set_local_description() has run; creating an offer or answer does not set it.
    std::optional<rtc::SessionDescription> local_description() const override { return local; }
    StackResult<std::shared_ptr<rtc::DataChannel>>
    create_data_channel(const std::string& l, const rtc::DataChannelInit&) override {
        // Every call returns the same channel, and label keeps the last name asked for.
        label = l;
        return std::shared_ptr<rtc::DataChannel>(channel);
    }
    rtc::PeerConnectionState connection_state() const override {
        // Stays new_ whatever happens, even after close().
        return rtc::PeerConnectionState::new_;
    }
    asio::awaitable<void> close() override {
        std::lock_guard lock(mutex);
        // Only sets the flag: the data channel stays open and its event source does not end.
        closed = true;
        co_return;
    }
};

} // namespace fake_rtc_detail

using fake_rtc_detail::FakeChannel;
using fake_rtc_detail::FakePc;

} // namespace qz::client::test
