#pragma once

#include <cstdint>

namespace korvane
{

// A colour as four bytes in the order red, green, blue, alpha.
struct ColorRgba8
{
	uint8_t r = 0;
	uint8_t g = 0;
	uint8_t b = 0;
	uint8_t a = 0;

	constexpr ColorRgba8() = default;

	constexpr ColorRgba8(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
};

inline constexpr bool operator==(const ColorRgba8& l, const ColorRgba8& r) { return l.r == r.r && l.g == r.g && l.b == r.b && l.a == r.a; }
inline constexpr bool operator!=(const ColorRgba8& l, const ColorRgba8& r) { return !(l == r); }

}
