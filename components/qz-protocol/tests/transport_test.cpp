/*
 * Checks sealed message bodies, the context strings they are bound to, the numbered frames of a
 * stream, and the address rules for server URLs. Most tests seal with one fixed secret, then open
 * under the same or a slightly changed context, secret or body, and only the exact combination may
 * succeed. The Frames tests build the expected context by hand, so the numbering is checked
 * independently of the class. The Vectors fixture repeats the checks on bodies read from a JSON
 * file.
 */
#include "qz/protocol/transport.hpp"
#include "qz/protocol/url.hpp"
#include "support/test_data.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace qz::protocol::transport {
namespace {

const std::string kToken = "qzt_test_token_0123456789";
// Built from kToken, so it must stay below it: objects in one file are initialized in the order
// they are defined.
const ByteView kSecret = as_bytes(kToken);

// Contexts spelled with the configured words, so the tests hold for any build setting.
std::string frame_ctx(std::string_view id, std::string_view word, std::string_view number) {
    // For stream "stream-7", the client word and number "1" this gives the stream tag, then
    // "/stream-7/", the client word and "/1". The number is passed as decimal text so that a test
    // can spell out the 64-bit maximum.
    return std::string(kStreamTag) + "/" + std::string(id) + "/" + std::string(word) + "/" +
           std::string(number);
}

std::string text_of(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

// The body is taken by value because open() works inside the buffer it is given. The caller's
// sealed bytes stay usable for another attempt.
std::optional<std::string> open_text(ByteView secret, std::string_view context, Bytes body) {
    auto plain = open(secret, context, body);
    if (!plain)
        return std::nullopt;
    return text_of(*plain);
}

// The 64 bytes of overhead are a 4-byte marker, 32 bytes of salt and a 12-byte nonce in front of
// the text, and 16 bytes behind it: 4 + 32 + 12 + 16 = 64. An empty text is valid, so success must
// be read from the result itself and not from the length of the plaintext.
TEST(Seal, EmptyPlaintextIsSixtyFourBytesAndOpensEmpty) {
    auto body = seal(kSecret, "ctx", {});
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), 64u);
    EXPECT_EQ(std::memcmp(body->data(), "QV01", 4), 0);
    auto plain = open(kSecret, "ctx", *body);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->empty());
}

TEST(Seal, OpensInPlaceInTheCallersBuffer) {
    auto body = seal(kSecret, "ctx", as_bytes("hello, 세상"));
    ASSERT_TRUE(body);
    // In UTF-8 the text is 7 + 6 = 13 bytes, so the body has 77.
    EXPECT_EQ(body->size(), std::string("hello, 세상").size() + 64);
    auto plain = open(kSecret, "ctx", *body);
    ASSERT_TRUE(plain);
    // The plaintext is a view into the body, starting after the 48 leading bytes, so it is usable
    // only as long as the body lives and is not changed.
    EXPECT_EQ(plain->data(), body->data() + 48);
    EXPECT_EQ(text_of(*plain), "hello, 세상");
}

// Sealing the same text twice under the same secret and context must still differ. Bytes 4 to 35
// hold the salt and bytes 36 to 47 the nonce, and each is compared on its own so that a repeat of
// either one shows.
TEST(Seal, FreshSaltAndNonceEachTime) {
    auto a = seal(kSecret, "ctx", as_bytes("same"));
    auto b = seal(kSecret, "ctx", as_bytes("same"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(std::memcmp(a->data() + 4, b->data() + 4, 32), 0) << "salt repeated";
    EXPECT_NE(std::memcmp(a->data() + 36, b->data() + 36, 12), 0) << "nonce repeated";
    EXPECT_EQ(open_text(kSecret, "ctx", *a), "same");
    EXPECT_EQ(open_text(kSecret, "ctx", *b), "same");
}

TEST(Seal, EmptySecretSealsAndOpensNothing) {
    EXPECT_FALSE(seal({}, "ctx", as_bytes("x")));
    // Sealed with a real secret, so that the refusal below can come only from the empty one.
    auto body = seal(kSecret, "ctx", as_bytes("x"));
    ASSERT_TRUE(body);
    EXPECT_FALSE(open({}, "ctx", *body));
}

TEST(Open, ShortAndForeignBodiesDoNotOpen) {
    auto body = seal(kSecret, "ctx", {});
    ASSERT_TRUE(body);
    // 63 bytes is one less than the smallest possible body, that of an empty plaintext.
    Bytes short_body(body->begin(), body->begin() + 63);
    EXPECT_FALSE(open(kSecret, "ctx", short_body));
    EXPECT_FALSE(open(kSecret, "ctx", MutableBytes{}));
    // Walks through the 32 bits of the marker. Bit 13, for example, is in byte 13 / 8 = 1 with
    // mask 1 << 5 = 0x20.
    for (int bit = 0; bit < 32; ++bit) {
        Bytes damaged = *body;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(open(kSecret, "ctx", damaged)) << "magic bit " << bit;
    }
}

TEST(Open, AnyFlippedByteFails) {
    const auto body = seal(kSecret, "ctx", as_bytes("a plaintext of some bytes"));
    ASSERT_TRUE(body);
    // Covers marker, salt, nonce, text and trailing bytes: 25 + 64 = 89 positions. Each round
    // starts from a fresh copy, so exactly one byte is wrong at a time.
    for (std::size_t i = 0; i < body->size(); ++i) {
        Bytes damaged = *body;
        damaged[i] ^= 0x01;
        EXPECT_FALSE(open(kSecret, "ctx", damaged)) << "byte " << i;
    }
    // The control: the unchanged body opens, so the failures above came from the flipped bytes.
    Bytes intact = *body;
    EXPECT_TRUE(open(kSecret, "ctx", intact));
}

// The pairs differ in the nonce, the method, the case of one path letter and the answer status.
// The last pair shows that a sealed answer can't be opened as the request it belongs to.
TEST(Open, ContextDifferingInOneCharacterFails) {
    const std::string request = http_context("GET", "/api/v1/users/@me", "nonce-1");
    struct Case {
        std::string sealed_for, opened_with;
    } cases[] = {
        {request, http_context("GET", "/api/v1/users/@me", "nonce-2")},
        {request, http_context("PUT", "/api/v1/users/@me", "nonce-1")},
        {request, http_context("GET", "/api/v1/users/@mE", "nonce-1")},
        {answer_context(403, request), answer_context(400, request)},
        {answer_context(200, request), request},
    };
    for (const auto& c : cases) {
        auto body = seal(kSecret, c.sealed_for, as_bytes("{}"));
        ASSERT_TRUE(body);
        Bytes copy = *body;
        EXPECT_FALSE(open(kSecret, c.opened_with, copy)) << c.opened_with;
        // Opening under the right context proves that the body itself was good.
        EXPECT_EQ(open_text(kSecret, c.sealed_for, *body), "{}");
    }
    // The secret must match as exactly as the context: one extra character is enough to fail.
    auto body = seal(kSecret, "ctx", as_bytes("{}"));
    EXPECT_FALSE(open(as_bytes(kToken + "x"), "ctx", *body));
}

TEST(Context, RequestAndAnswerForms) {
    const std::string request =
        http_context("GET", "/api/v1/channels/c1/messages?limit=50", "0193-n");
    // The nonce comes before the method. The double slash is intended: one is the separator, the
    // other is the first character of the path.
    EXPECT_EQ(request,
              std::string(kRequestTag) + "/0193-n/GET//api/v1/channels/c1/messages?limit=50");
    // An answer's context wraps the whole request context, so it is tied to that request's nonce,
    // method and path as well as to its own status.
    EXPECT_EQ(answer_context(204, request), std::string(kAnswerTag) + "/204/" + request);
}

// The last constructor argument selects the direction of the frames, not the role of the holder:
// false uses the client word, true the server word. Both ends of one direction therefore pass the
// same value and each keeps its own counter.
TEST(Frames, NumberedFromOneAndIndependentPerDirection) {
    Frames client(kSecret, "stream-7", false);
    auto first = client.encode(as_bytes("one"));
    auto second = client.encode(as_bytes("two"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(open_text(kSecret, frame_ctx("stream-7", kClientWord, "1"), *first), "one");
    EXPECT_EQ(open_text(kSecret, frame_ctx("stream-7", kClientWord, "2"), *second), "two");
    EXPECT_EQ(client.counter(), 2u);

    // Sealed by hand under number 1, so decode() is checked against the context format and not
    // merely against encode().
    auto from_server = seal(kSecret, frame_ctx("stream-7", kServerWord, "1"), as_bytes("ready"));
    ASSERT_TRUE(from_server);
    Frames server(kSecret, "stream-7", true);
    auto plain = server.decode(*from_server);
    ASSERT_TRUE(plain);
    EXPECT_EQ(text_of(*plain), "ready");
    EXPECT_EQ(client.counter(), 2u);
    EXPECT_EQ(server.counter(), 1u);
}

// The receiver counts attempts, not successes. The damaged frame spends number 1, the resent one
// is tried as number 2 and fails, and frame 3 is tried as number 3 and opens. A receiver that
// advanced only on success would lose step after one bad frame.
TEST(Frames, FailedFrameUsesUpItsNumber) {
    Frames sender(kSecret, "s", true);
    Frames receiver(kSecret, "s", true);
    auto f1 = sender.encode(as_bytes("a"));
    auto f2 = sender.encode(as_bytes("b"));
    auto f3 = sender.encode(as_bytes("c"));
    ASSERT_TRUE(f1 && f2 && f3);
    Bytes damaged = *f1;
    damaged.back() ^= 0x40;
    EXPECT_FALSE(receiver.decode(damaged));
    // Resending the first frame unchanged comes too late: number 1 is used up.
    Bytes resent = *f1;
    EXPECT_FALSE(receiver.decode(resent));
    // Frame 3 arrives as the receiver's third attempt and opens.
    auto plain = receiver.decode(*f3);
    ASSERT_TRUE(plain);
    EXPECT_EQ(text_of(*plain), "c");
}

TEST(Frames, CounterAtItsMaximumStopsForGood) {
    // The fourth argument is the last number already used, so the next frame gets UINT64_MAX, the
    // last one there is.
    Frames frames(kSecret, "s", false, UINT64_MAX - 1);
    auto last = frames.encode(as_bytes("last"));
    ASSERT_TRUE(last);
    EXPECT_EQ(open_text(kSecret, frame_ctx("s", kClientWord, "18446744073709551615"), *last),
              "last");
    EXPECT_EQ(frames.counter(), UINT64_MAX);
    // Wrapping to 0 would use numbers, and so contexts, a second time. Both directions of work
    // must refuse instead and leave the counter alone, and the second round shows that the refusal
    // lasts.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(frames.encode(as_bytes("more")));
        Bytes copy = *last;
        EXPECT_FALSE(frames.decode(copy));
        EXPECT_EQ(frames.counter(), UINT64_MAX);
    }
}

// Vectors sealed by an independent implementation (scripts/seal-vectors.py).
class Vectors : public ::testing::Test {
protected:
    // The words are part of the contexts, so vectors made with other words could not open.
    // Skipping in SetUp keeps the test body from running at all, and the tests are reported as
    // skipped, not failed.
    void SetUp() override {
        doc_ = test::load_json("seal_vectors.json");
        const auto& k = test::at(doc_.root(), "constants");
        if (test::text(k, "label") != kSealLabel || test::text(k, "request_tag") != kRequestTag ||
            test::text(k, "answer_tag") != kAnswerTag ||
            test::text(k, "stream_tag") != kStreamTag ||
            test::text(k, "client_word") != kClientWord ||
            test::text(k, "server_word") != kServerWord)
            GTEST_SKIP() << "built with other sealing words than the vectors";
    }
    protocol::json::Document doc_;
};

TEST_F(Vectors, BodiesOpenUnderTheirContexts) {
    for (const auto& v : test::at(doc_.root(), "bodies").as_array()) {
        const auto& name = test::text(v, "name");
        std::string ctx =
            http_context(test::text(v, "method"), test::text(v, "path"), test::text(v, "nonce"));
        // An answer needs the request context first, which is then wrapped together with its
        // status.
        if (test::text(v, "kind") == "answer")
            ctx = answer_context(static_cast<std::uint16_t>(test::at(v, "status").as_u64()), ctx);
        // Comparing the context text before opening tells a wrongly built context apart from a
        // failure in the sealing itself.
        EXPECT_EQ(ctx, test::text(v, "context")) << name;
        Bytes body = test::from_hex(test::text(v, "sealed_hex"));
        auto plain = open(as_bytes(test::text(v, "secret")), ctx, body);
        ASSERT_TRUE(plain) << name;
        EXPECT_EQ(Bytes(plain->begin(), plain->end()),
                  test::from_hex(test::text(v, "plaintext_hex")))
            << name;
    }
}

TEST_F(Vectors, StreamsDecodeInOrder) {
    for (const auto& s : test::at(doc_.root(), "streams").as_array()) {
        // One Frames object per stream, and its frames are decoded in file order, because decode()
        // takes the number from its own counter and not from the body.
        Frames frames(as_bytes(test::text(s, "secret")), test::text(s, "stream_id"),
                      test::text(s, "direction") == "server");
        for (const auto& f : test::at(s, "frames").as_array()) {
            Bytes body = test::from_hex(test::text(f, "sealed_hex"));
            auto plain = frames.decode(body);
            ASSERT_TRUE(plain) << test::text(s, "name") << " frame "
                               << test::at(f, "number").as_u64();
            EXPECT_EQ(Bytes(plain->begin(), plain->end()),
                      test::from_hex(test::text(f, "plaintext_hex")));
        }
    }
}

TEST_F(Vectors, RejectsDoNotOpen) {
    for (const auto& r : test::at(doc_.root(), "rejects").as_array()) {
        Bytes body = test::from_hex(test::text(r, "sealed_hex"));
        // The context is used exactly as the file gives it, not rebuilt, so a reject can carry a
        // context that the builders would not produce.
        EXPECT_FALSE(open(as_bytes(test::text(r, "secret")), test::text(r, "context"), body))
            << test::text(r, "name");
    }
}

TEST(Address, LoopbackAndCredentialRules) {
    struct Case {
        const char* url;
        bool loopback, authenticated;
    } cases[] = {
        {"https://example.com/base", false, true},
        {"https://LOCALHOST:3000/", true, true},
        {"http://localhost/", true, true},
        {"https://localhost./", false, true},
        {"https://localhost.localdomain/", false, true},
        {"https://localhostx/", false, true},
        {"https://127.0.0.1/", true, true},
        {"https://127.9.9.9:8443/", true, true},
        {"https://0x7f.1/", true, true},
        {"https://128.0.0.1/", false, true},
        {"https://0.0.0.0/", false, true},
        {"https://[::1]/", true, true},
        {"https://[::1]:8443/", true, true},
        {"https://[0:0:0:0:0:0:0:1]/", true, true},
        {"https://[::2]/", false, true},
        {"https://[::ffff:127.0.0.1]/", false, true},
        {"foo://LocalHost/", true, true},
        {"foo://127.1.2.3/", true, true},
        {"foo://127.1/", false, true},
        {"foo://0127.0.0.1/", false, true},
        {"foo://[::1]/", true, true},
        {"https://user@localhost/", true, false},
        {"https://:pw@example.com/", false, false},
        {"https://u:p@example.com/", false, false},
        {"https://example.com/?", false, false},
        {"https://example.com/?a=1", false, false},
        {"https://example.com/#", false, false},
        {"https://example.com/#top", false, false},
        {"mailto:localhost", false, false},
        {"foo:///x", false, false},
        {"file:///x", false, false},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(loopback(*url), c.loopback) << c.url;
        EXPECT_EQ(authenticated_url(*url), c.authenticated) << c.url;
    }
}

// The port is part of the file name, so each local port has its own certificate. Ports 0 and 65535
// get no special treatment, and without a home folder there is no path at all.
TEST(Address, LocalCertificatePath) {
    EXPECT_EQ(local_certificate(8443, std::string("/home/kim")),
              std::filesystem::path("/home/kim/.qz-dev/tls/localhost-8443.der"));
    EXPECT_EQ(local_certificate(443, std::string("/h"))->filename(), "localhost-443.der");
    EXPECT_EQ(local_certificate(0, std::string("/h"))->filename(), "localhost-0.der");
    EXPECT_EQ(local_certificate(65535, std::string("/h"))->filename(), "localhost-65535.der");
    EXPECT_EQ(local_certificate(443, std::nullopt), std::nullopt);
}

} // namespace
} // namespace qz::protocol::transport
