/*
 * Carries the outcome of an operation as one object holding either a success value or an error. A
 * failing function returns unexpected(e), whose wrapper type selects the error side even when T
 * and E are the same type. Callers test has_value() before reading either side, and [[nodiscard]]
 * makes the compiler warn when a returned Result is ignored.
 */
#pragma once
// A value-or-error type with the std::expected interface (g++ 12 in C++20 mode has none).
// Expected failures travel as values; no exception crosses a component boundary.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace qz {

template <class E> class Unexpected {
public:
    explicit Unexpected(E e) : error_(std::move(e)) {}
    E& error() & { return error_; }
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_;
};

// Decaying lets lvalues and literals through: unexpected("x") yields Unexpected<const char*>,
// which Result then converts to its own E.
template <class E> Unexpected<std::decay_t<E>> unexpected(E&& e) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(e));
}

template <class T, class E> class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result()
        requires std::is_default_constructible_v<T>
        : v_(std::in_place_index<0>) {}
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    // Excluding Result itself leaves copies and moves to their own constructors. A literal "abc"
    // given to a Result<std::string, E> is built in place here.
    template <class U>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
                 !std::is_same_v<std::decay_t<U>, T>)
    Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G> Result(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u).error()) {}

    bool has_value() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Reading the side not held throws std::bad_variant_access, through operator* and operator->
    // too.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    // Moving the value out leaves the index alone, so has_value() stays true afterwards.
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return std::get<0>(v_); }
    const T& operator*() const& { return std::get<0>(v_); }
    T&& operator*() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }

    E& error() & { return std::get<1>(v_); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

    // Copies the held value, even from a temporary Result.
    template <class U> T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> v_;
};

// Result<void, E>: success carries nothing.
template <class E> class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    // An empty error_ means success, so a default-constructed Result is a success.
    Result() = default;
    template <class G> Result(Unexpected<G> u) : error_(std::move(u).error()) {}

    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }
    void value() const {}
    // Requires has_value() to be false: dereferencing an empty optional is undefined, with no
    // exception as in the primary template.
    E& error() & { return *error_; }
    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
    // Optional so that error types without a default state fit too.
    std::optional<E> error_;
};

} // namespace qz
