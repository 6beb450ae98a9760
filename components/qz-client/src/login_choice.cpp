#include "qz/client/login_choice.hpp"

namespace qz::client {

LoginChoice::Question::~Question() {
    if (owner_)
        owner_->withdraw(ticket_);
}

Result<LoginChoice::Answer, RecvError>
LoginChoice::Question::wait_until(std::chrono::steady_clock::time_point deadline) {
    auto got = answer_.wait_until(deadline);
    owner_->withdraw(ticket_);
    return got;
}

LoginChoice::Question LoginChoice::ask(const protocol::Uuid& id) {
    auto [sender, receiver] = make_oneshot<Answer>();
    std::lock_guard lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    // Replacing drops the old sender, which wakes the old waiter with Closed.
    pending_.emplace(Pending{id, ticket, std::move(sender)});
    return Question(*this, id, ticket, std::move(receiver));
}

void LoginChoice::answer(const protocol::Uuid& id, Answer invisible) {
    std::lock_guard lock(mutex_);
    if (!pending_ || pending_->id != id)
        return;
    Pending taken = std::move(*pending_);
    pending_.reset();
    // A waiter that has gone away cannot be told; the question is removed all the same.
    (void)taken.answer.send(invisible);
}

std::optional<protocol::Uuid> LoginChoice::pending() const {
    std::lock_guard lock(mutex_);
    if (!pending_)
        return std::nullopt;
    return pending_->id;
}

Result<protocol::Me, ClientError> LoginChoice::confirm(const ApiClient& /*client*/, protocol::Me me) const {
    return me;
}

void LoginChoice::withdraw(std::uint64_t ticket) {
    std::lock_guard lock(mutex_);
    if (pending_ && pending_->ticket == ticket)
        pending_.reset();
}

} // namespace qz::client
