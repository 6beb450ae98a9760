// Control messages (written and read forms) and the two kinds of link, without a network: a
// fake data channel, and the relay writer's queue read directly.
#include "qz/client/p2p/p2p_link.hpp"
#include "qz/client/runtime.hpp"
#include "support/await.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>
#include <mutex>

namespace qz::client::p2p {
namespace {

namespace asio = boost::asio;
using test::await;

// ---------------------------------------------------------------------------------------------
// Control

TEST(Control, WrittenForm) {
    // Each row is used both ways: the text is what write_control must give for the message and
    // what read_control must turn back into it. The rows fix the key order, the absence of spaces,
    // Korean text left unescaped, and quotes and newlines escaped. 18446744073709551615 is the
    // largest unsigned 64-bit value, so the count may not pass through a double or a signed
    // integer on either path.
    const std::pair<Control, std::string> cases[] = {
        {control::Header{"보고서 \"최종\".pdf", 5, true},
         R"({"type":"header","filename":"보고서 \"최종\".pdf","size":5,"progress":true})"},
        {control::Header{"a", 0, false},
         R"({"type":"header","filename":"a","size":0,"progress":false})"},
        {control::Progress{18446744073709551615u},
         R"({"type":"progress","bytes":18446744073709551615})"},
        {control::Done{std::string(64, 'a')},
         R"({"type":"done","sha256":")" + std::string(64, 'a') + R"("})"},
        {control::Ok{}, R"({"type":"ok"})"},
        {control::Error{"디스크\n가득"}, R"({"type":"error","message":"디스크\n가득"})"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(write_control(message), text);
        // The expected text is read here, not the writer's output, so a fault in writing does not
        // hide or cause one in reading.
        auto back = read_control(text);
        ASSERT_TRUE(back) << text << ": " << back.error().to_string();
        EXPECT_EQ(*back, message) << text;
    }
}

// Messages are read in two forms: an object, where keys come in any order and unknown ones are
// skipped, and an array, where the type comes first and the fields follow by position. In the
// array form `["header","a",9,true]` is filename "a", size 9, progress true.
TEST(Control, ReadForm) {
    struct Case {
        std::string_view text;
        std::optional<Control> want; // none: an error
    };
    // The error rows mark the limits of the leniency. Counts must be non-negative integers, the
    // type name is case-sensitive, and a repeated known key fails even when both values are equal.
    // Whitespace around the value is accepted, but further text after it is not.
    const Case cases[] = {
        // "type" anywhere; a missing "progress" reads as false.
        {R"({"filename":"a.txt","size":3,"type":"header"})", control::Header{"a.txt", 3, false}},
        {" \t\r\n{\"type\":\"ok\"} \t\r\n", control::Ok{}},
        {R"({"type":"ok","anything":[1,{"x":2}],"type2":null})", control::Ok{}},
        {R"({"bytes":7,"type":"progress","extra":"x"})", control::Progress{7}},
        {R"(["header","a",9,true])", control::Header{"a", 9, true}},
        {R"(["progress",4])", control::Progress{4}},
        {R"(["done","ff"])", control::Done{"ff"}},
        {R"(["ok"])", control::Ok{}},
        {R"(["error","x"])", control::Error{"x"}},
        {R"({"type":"error","message":"x"})", control::Error{"x"}},
        // Errors.
        {R"({"type":"progress","bytes":-1})", std::nullopt},
        {R"({"type":"progress","bytes":1.5})", std::nullopt},
        {R"({"type":"progress","bytes":"1"})", std::nullopt},
        {R"({"type":"header","filename":"a","size":-3})", std::nullopt},
        {R"({"type":"header","size":3})", std::nullopt},
        {R"({"type":"header","filename":"a","size":3,"progress":1})", std::nullopt},
        {R"({"type":"done","sha256":"aa","sha256":"bb"})", std::nullopt},
        {R"({"type":"ok","type":"ok"})", std::nullopt},
        {R"({"sha256":"aa"})", std::nullopt},
        {R"({"type":"cancel"})", std::nullopt},
        {R"({"type":"Ok"})", std::nullopt},
        {R"({"type":3})", std::nullopt},
        {R"({"type":"progress"})", std::nullopt},
        {R"({"type":"error"})", std::nullopt},
        {R"({"type":"ok"}x)", std::nullopt},
        {R"({"type":"ok"}{})", std::nullopt},
        {R"("ok")", std::nullopt},
        {R"([])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = read_control(c.text);
        // For error rows only the failure counts, not its message. The continue also keeps the
        // lines below from reading a value that is not there.
        if (!c.want) {
            EXPECT_FALSE(got) << c.text;
            continue;
        }
        ASSERT_TRUE(got) << c.text << ": " << got.error().to_string();
        EXPECT_EQ(*got, *c.want) << c.text;
    }
    EXPECT_EQ(read_control(R"({"type":"done","sha256":"a","sha256":"b"})").error().message,
              "duplicate field `sha256`");
}

// ---------------------------------------------------------------------------------------------
// Data-channel link

struct FakeChannel : DataChannel {
    // Held while a send looks at `refuse` and appends to `sent`. The tests touch both fields
    // without it, which works because they do so only between calls to await, when no send is
    // running.
    std::mutex mutex;
    std::vector<std::pair<bool, Bytes>> sent; // (text, bytes)
    // While set, each send fails with this text and records nothing.
    std::optional<std::string> refuse;

    // The text is copied into Bytes so that both kinds of send share one list; the flag in each
    // entry tells which method was called.
    asio::awaitable<qz::Result<void, std::string>> send_text(std::string text) override {
        return take(true, Bytes(text.begin(), text.end()));
    }
    asio::awaitable<qz::Result<void, std::string>> send_binary(Bytes data) override {
        return take(false, std::move(data));
    }
    // The parameters are taken by value because an awaitable starts only when awaited: the
    // coroutine frame then owns the data for as long as it needs it.
    asio::awaitable<qz::Result<void, std::string>> take(bool text, Bytes data) {
        // There is no co_await below this line, so the lock is never held across a suspension.
        std::lock_guard lock(mutex);
        if (refuse)
            co_return qz::unexpected(*refuse);
        sent.emplace_back(text, std::move(data));
        co_return qz::Result<void, std::string>{};
    }
};

struct FakeEvents : LinkEventSource {
    std::vector<LinkEvent> events;
    asio::awaitable<std::optional<LinkEvent>> next() override {
        if (events.empty())
            co_return std::nullopt;
        // The event is moved out before the erase, which would leave a reference to the front
        // element dangling.
        auto e = std::move(events.front());
        events.erase(events.begin());
        co_return e;
    }
};

TEST(DataChannelLink, ControlAsTextDataAsBinary) {
    Runtime rt(2, 1);
    auto channel = std::make_shared<FakeChannel>();
    auto link = Link::data_channel(channel);
    const Bytes chunk{0, 1, 2, 255};
    // The lambda captures by reference and its closure is a temporary. Both stay valid because
    // await returns only when the coroutine is done, within the same full expression. Storing the
    // awaitable and running it later would break this.
    await(rt, [&]() -> asio::awaitable<void> {
        EXPECT_TRUE(co_await link.send_control(control::Ok{}));
        EXPECT_TRUE(co_await link.send_bytes(chunk));
    }());
    ASSERT_EQ(channel->sent.size(), 2u);
    EXPECT_TRUE(channel->sent[0].first);
    EXPECT_EQ(std::string(channel->sent[0].second.begin(), channel->sent[0].second.end()),
              R"({"type":"ok"})");
    EXPECT_FALSE(channel->sent[1].first);
    EXPECT_EQ(channel->sent[1].second, chunk);

    // The link shares this channel object, so the refusal takes effect on the link already made.
    channel->refuse = "channel closed";
    auto [control_error, bytes_error] =
        await(rt, [&]() -> asio::awaitable<std::pair<std::string, std::string>> {
            auto c = co_await link.send_control(control::Ok{});
            auto b = co_await link.send_bytes(chunk);
            // Success becomes an empty string, so a send that wrongly succeeds shows up as a
            // mismatch below.
            co_return std::pair<std::string, std::string>(c ? std::string() : c.error(),
                                                          b ? std::string() : b.error());
        }());
    // The channel's error comes through send_control unchanged, while send_bytes puts its own
    // prefix before it.
    EXPECT_EQ(control_error, "channel closed");
    EXPECT_EQ(bytes_error, "전송 실패: channel closed");
}

TEST(DataChannelLink, ReceiverPassesEventsOn) {
    Runtime rt(2, 1);
    auto source = std::make_unique<FakeEvents>();
    // The events must be filled in before the move below, which leaves `source` null.
    source->events = {LinkEvent::open(), LinkEvent::text({'x'}), LinkEvent::closed()};
    auto rx = LinkRx::data_channel(std::move(source));
    auto got = await(rt, [&]() -> asio::awaitable<std::vector<LinkEvent>> {
        std::vector<LinkEvent> out;
        // The loop ends on an empty optional, not on the closed event, which has to arrive as an
        // ordinary last element.
        while (auto e = co_await rx.recv())
            out.push_back(std::move(*e));
        co_return out;
    }());
    EXPECT_EQ(got, (std::vector{LinkEvent::open(), LinkEvent::text({'x'}), LinkEvent::closed()}));
}

// ---------------------------------------------------------------------------------------------
// Relay link, seen from the writer's queue

TEST(RelayLink, FramesCarryKindByteAndRoomForTheTag) {
    Runtime rt(2, 1);
    auto queue = std::make_shared<detail::RelayOutQueue>(rt.executor());
    auto link = Link::relay(std::make_shared<detail::RelayOutSender>(queue));
    const Bytes chunk(1000, 7);
    auto frames = await(rt, [&]() -> asio::awaitable<std::vector<Bytes>> {
        EXPECT_TRUE(co_await link.send_control(control::Progress{3}));
        EXPECT_TRUE(co_await link.send_bytes(chunk));
        std::vector<Bytes> out;
        for (int i = 0; i < 2; ++i) {
            // as_tuple returns the error code as element 0 instead of throwing, so the item is
            // element 1.
            auto got = co_await queue->items.async_receive(asio::as_tuple(asio::use_awaitable));
            auto* f = std::get_if<RelayOut::Frame>(&std::get<1>(got).item);
            EXPECT_TRUE(f);
            // EXPECT_TRUE does not stop the test, and the ASSERT macros use a plain return, which
            // a coroutine may not contain. Hence the explicit check before the pointer is used.
            if (f) {
                // Sixteen bytes can then be appended without a reallocation: the 1000-byte chunk
                // makes a 1001-byte frame, so its capacity must be at least 1017. This is checked
                // on the queued frame itself, since the copy made below need not keep spare
                // capacity.
                EXPECT_GE(f->plaintext.capacity(), f->plaintext.size() + 16);
                out.push_back(f->plaintext);
            }
        }
        co_return out;
    }());
    ASSERT_EQ(frames.size(), 2u);
    std::string json = R"({"type":"progress","bytes":3})";
    // Kind byte 0 stands before control JSON, and 1 before raw data.
    Bytes want{0};
    want.insert(want.end(), json.begin(), json.end());
    EXPECT_EQ(frames[0], want);
    want = {1};
    want.insert(want.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(frames[1], want);
}

TEST(RelayLink, LastSenderGoneQueuesEndBehindFrames) {
    Runtime rt(2, 1);
    auto queue = std::make_shared<detail::RelayOutQueue>(rt.executor());
    std::vector<std::size_t> kinds = await(rt, [&]() -> asio::awaitable<std::vector<std::size_t>> {
        {
            auto link = Link::relay(std::make_shared<detail::RelayOutSender>(queue));
            // Both handles share one sender and go at the end of this block, before anything is
            // received. The queue is still full at that moment, and only one End may follow from
            // the two of them.
            auto copy = link;
            // A full queue: the End item has to wait for room.
            for (std::size_t i = 0; i < detail::kRelayOutCapacity; ++i)
                EXPECT_TRUE(co_await copy.send_control(control::Ok{}));
        }
        std::vector<std::size_t> out;
        // The bound is inclusive: one more item than the capacity is read, the extra one being
        // End.
        for (std::size_t i = 0; i <= detail::kRelayOutCapacity; ++i) {
            auto got = co_await queue->items.async_receive(asio::as_tuple(asio::use_awaitable));
            // 99 marks a failed receive, so it cannot be mistaken for the expected indexes, 2 for
            // a frame and 3 for End.
            out.push_back(std::get<0>(got) ? 99 : std::get<1>(got).item.index());
        }
        co_return out;
    }());
    // Parentheses matter here: they make kRelayOutCapacity elements of value 2, where braces would
    // make a list of two numbers.
    std::vector<std::size_t> want(detail::kRelayOutCapacity, 2);
    want.push_back(3);
    EXPECT_EQ(kinds, want);
}

TEST(RelayLink, SendFailsAtOnceAfterTheWriterEnded) {
    Runtime rt(2, 1);
    auto queue = std::make_shared<detail::RelayOutQueue>(rt.executor());
    auto link = Link::relay(std::make_shared<detail::RelayOutSender>(queue));
    auto [control_error, bytes_error] = await(
        rt,
        [&]() -> asio::awaitable<std::pair<std::string, std::string>> {
            // A queue full of frames, then the writer goes: the waiting send fails too.
            for (std::size_t i = 0; i < detail::kRelayOutCapacity; ++i)
                (void)co_await link.send_control(control::Ok{});
            auto ex = co_await asio::this_coro::executor;
            // Nothing takes items off the queue, so the next send finds no room and can finish
            // only through end(). Posting lets this coroutine go on to that send instead of ending
            // the queue first within the same call. The lambda holds its own reference to the
            // queue.
            asio::post(ex, [queue] { queue->end(); });
            auto c = co_await link.send_control(control::Ok{});
            const Bytes one(1, 1);
            // By now the writer has ended, so this send covers the case of failing without a wait.
            // Its text is the same as for the waiting send, apart from the prefix that send_bytes
            // adds.
            auto b = co_await link.send_bytes(one);
            co_return std::pair<std::string, std::string>(c ? std::string() : c.error(),
                                                          b ? std::string() : b.error());
        }(),
        std::chrono::seconds(5));
    EXPECT_EQ(control_error, "서버 중계 연결이 끊어졌습니다.");
    EXPECT_EQ(bytes_error, "전송 실패: 서버 중계 연결이 끊어졌습니다.");
}

} // namespace
} // namespace qz::client::p2p
