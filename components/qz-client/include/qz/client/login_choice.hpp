#pragma once
// The login-visibility question: where a sign-in that asks the user whether to appear
// visible or invisible waits for the answer that the web interface sends back.
//
// One LoginChoice is shared application state for the program's lifetime. At most one
// question is pending; none is after start-up. Thread-safe; nothing here waits under the lock.

#include "qz/client/error.hpp"
#include "qz/client/oneshot.hpp"
#include "qz/protocol/models/identity.hpp"
#include "qz/protocol/result.hpp"
#include "qz/protocol/uuid.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace qz::client {

class ApiClient;

class LoginChoice {
public:
    // true: sign in invisible; false: visible; empty: the user made no choice.
    using Answer = std::optional<bool>;

    // The waiting end of the pending question. Must not outlive its LoginChoice.
    class Question {
    public:
        Question(Question&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), id_(other.id_),
              ticket_(other.ticket_), answer_(std::move(other.answer_)) {}
        Question& operator=(Question&&) = delete;
        ~Question(); // withdraws the question if it is still pending

        const protocol::Uuid& id() const { return id_; }

        // Waits for the answer until `deadline`. Afterwards the question is no longer pending,
        // whatever the outcome: TimedOut when nobody answered in time, Closed when another
        // question took its place.
        Result<Answer, RecvError> wait_until(std::chrono::steady_clock::time_point deadline);

    private:
        friend class LoginChoice;
        Question(LoginChoice& owner, const protocol::Uuid& id, std::uint64_t ticket,
                 OneShotReceiver<Answer> answer)
            : owner_(&owner), id_(id), ticket_(ticket), answer_(std::move(answer)) {}

        LoginChoice* owner_;
        protocol::Uuid id_;
        std::uint64_t ticket_;
        OneShotReceiver<Answer> answer_;
    };

    LoginChoice() = default;
    LoginChoice(const LoginChoice&) = delete;
    LoginChoice& operator=(const LoginChoice&) = delete;

    // Makes `id` the pending question. A question still pending is replaced; its waiter then
    // sees it closed.
    Question ask(const protocol::Uuid& id);

    // Delivers the user's answer when `id` names the pending question, which is then removed
    // (also when its waiter is already gone). Any other call changes nothing. Reports nothing.
    void answer(const protocol::Uuid& id, Answer invisible);

    // The id of the pending question, if any.
    std::optional<protocol::Uuid> pending() const;

    // The login-visibility confirmation of a sign-in. This system never asks at sign-in: the
    // signed-in user's record comes back unchanged at once, no question is left pending and no
    // server call is made, so it never waits and never fails.
    Result<protocol::Me, ClientError> confirm(const ApiClient& client, protocol::Me me) const;

private:
    struct Pending {
        protocol::Uuid id;
        std::uint64_t ticket;
        OneShotSender<Answer> answer;
    };

    void withdraw(std::uint64_t ticket);

    mutable std::mutex mutex_;
    std::optional<Pending> pending_;
    std::uint64_t next_ticket_ = 0;
};

} // namespace qz::client
