/*
 * Holds a set of enumeration members in one 32-bit mask, so ordinals must lie between 0 and 31; a
 * larger one would shift past the mask. Member 3 is stored as the value 8.
 */
#pragma once
#include <QtGlobal>
#include <initializer_list>

namespace components {

// A set of enumeration members, one bit per ordinal (ordinal 0 is bit 0).
template <typename E> class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            bits_ |= bit(m);
    }
    // Takes the bits unchecked, including ones no member has. fromBits(~0u) is thus the full set,
    // from which operator- builds a complement.
    static constexpr EnumSet fromBits(quint32 bits)
    {
        EnumSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr quint32 bits() const { return bits_; }
    constexpr bool contains(E m) const { return bits_ & bit(m); }
    constexpr bool isEmpty() const { return bits_ == 0; }
    constexpr void include(E m) { bits_ |= bit(m); }
    constexpr void exclude(E m) { bits_ &= ~bit(m); }
    constexpr void set(E m, bool on) { on ? include(m) : exclude(m); }
    constexpr EnumSet operator+(EnumSet other) const { return fromBits(bits_ | other.bits_); }
    constexpr EnumSet operator-(EnumSet other) const { return fromBits(bits_ & ~other.bits_); }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    static constexpr quint32 bit(E m) { return 1u << static_cast<int>(m); }
    quint32 bits_ = 0;
};

} // namespace components
