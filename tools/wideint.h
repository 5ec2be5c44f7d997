#pragma once

#include <compare>
#include <concepts>
#include <cstdint>

// An unsigned 128-bit integer of two 64-bit halves, wrapping modulo 2^128
// like the built-in unsigned types. The par sheet counts draws out of 2^128;
// compilers for 32-bit targets (i386, armhf) have no 128-bit type, and this
// one gives the same figures everywhere.
namespace parsheet {

class U128 {
public:
    constexpr U128() = default;
    // From any integer as the conversion to an unsigned type does it: a
    // negative value is taken modulo 2^128.
    template <std::integral T>
    constexpr U128(T v) // NOLINT: as implicit as the built-in conversions
        : lo_(std::uint64_t(v)), hi_(negative(v) ? ~std::uint64_t(0) : 0)
    {
    }
    static constexpr U128 fromHalves(std::uint64_t hi, std::uint64_t lo)
    {
        U128 r;
        r.hi_ = hi;
        r.lo_ = lo;
        return r;
    }

    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }

    // Truncating, as a cast of the built-in type would.
    template <std::integral T>
    explicit constexpr operator T() const
    {
        return T(lo_);
    }
    explicit constexpr operator bool() const { return (lo_ | hi_) != 0; }

    friend constexpr bool operator==(const U128&, const U128&) = default;
    friend constexpr std::strong_ordering operator<=>(const U128& a, const U128& b)
    {
        if (a.hi_ != b.hi_)
            return a.hi_ <=> b.hi_;
        return a.lo_ <=> b.lo_;
    }

    friend constexpr U128 operator+(const U128& a, const U128& b)
    {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return fromHalves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr U128 operator-(const U128& a, const U128& b)
    {
        return fromHalves(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    constexpr U128 operator-() const { return U128() - *this; }
    constexpr U128 operator~() const { return fromHalves(~hi_, ~lo_); }

    friend constexpr U128 operator*(const U128& a, const U128& b)
    {
        // The low 128 bits of the product: the full product of the low
        // halves, plus the two cross products shifted into the high half.
        U128 r = mul64(a.lo_, b.lo_);
        r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return r;
    }

    friend constexpr U128 operator<<(const U128& a, int n)
    {
        if (n <= 0)
            return a;
        if (n >= 128)
            return U128();
        if (n >= 64)
            return fromHalves(a.lo_ << (n - 64), 0);
        return fromHalves((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr U128 operator>>(const U128& a, int n)
    {
        if (n <= 0)
            return a;
        if (n >= 128)
            return U128();
        if (n >= 64)
            return fromHalves(0, a.hi_ >> (n - 64));
        return fromHalves(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }
    friend constexpr U128 operator|(const U128& a, const U128& b)
    {
        return fromHalves(a.hi_ | b.hi_, a.lo_ | b.lo_);
    }
    friend constexpr U128 operator&(const U128& a, const U128& b)
    {
        return fromHalves(a.hi_ & b.hi_, a.lo_ & b.lo_);
    }

    // Quotient and remainder by long division, one bit at a time; d must
    // not be 0.
    static constexpr void divMod(const U128& n, const U128& d, U128& quotient, U128& rest)
    {
        quotient = U128();
        rest = U128();
        for (int bit = 127; bit >= 0; --bit) {
            // rest < d, so twice it plus one bit is below 2d: one subtraction
            // at most. A bit shifted out of the top makes it over 2^128 > d,
            // and the wrapping subtraction still leaves the right rest.
            const bool over = (rest.hi_ >> 63) != 0;
            rest = (rest << 1) | ((n >> bit) & U128(1));
            if (over || rest >= d) {
                rest = rest - d;
                quotient = quotient | (U128(1) << bit);
            }
        }
    }
    friend constexpr U128 operator/(const U128& a, const U128& b)
    {
        U128 q, r;
        divMod(a, b, q, r);
        return q;
    }
    friend constexpr U128 operator%(const U128& a, const U128& b)
    {
        U128 q, r;
        divMod(a, b, q, r);
        return r;
    }

    constexpr U128& operator+=(const U128& o) { return *this = *this + o; }
    constexpr U128& operator-=(const U128& o) { return *this = *this - o; }
    constexpr U128& operator*=(const U128& o) { return *this = *this * o; }
    constexpr U128& operator/=(const U128& o) { return *this = *this / o; }
    constexpr U128& operator%=(const U128& o) { return *this = *this % o; }
    constexpr U128& operator++() { return *this += 1; }

private:
    template <std::integral T>
    static constexpr bool negative(T v)
    {
        if constexpr (std::signed_integral<T>)
            return v < 0;
        else
            return false;
    }

    // a × b in full, from 32-bit pieces so no wider type is needed.
    static constexpr U128 mul64(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t mask = 0xffffffffu;
        const std::uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        // The middle column: each term below 2^32, so the sum fits.
        const std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
        return fromHalves(p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                          (middle << 32) | (p00 & mask));
    }

    std::uint64_t lo_ = 0;
    std::uint64_t hi_ = 0;
};

} // namespace parsheet
