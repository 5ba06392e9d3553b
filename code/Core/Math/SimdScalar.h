#pragma once

#include <cmath>
#include <concepts>

namespace korvane
{

// One float replicated into all four lanes, so it mixes with Vector4 lane by lane.
// Comparisons and conversions read the first lane.
class alignas(16) SimdScalar
{
public:
	constexpr SimdScalar() : m_lanes{ 0.0f, 0.0f, 0.0f, 0.0f } {}

	constexpr SimdScalar(float value) : m_lanes{ value, value, value, value } {}

	constexpr float get() const { return m_lanes[0]; }

	constexpr explicit operator float() const { return m_lanes[0]; }

	constexpr SimdScalar operator-() const { return SimdScalar(-m_lanes[0]); }

	SimdScalar& operator+=(const SimdScalar& s) { return *this = SimdScalar(get() + s.get()); }
	SimdScalar& operator-=(const SimdScalar& s) { return *this = SimdScalar(get() - s.get()); }
	SimdScalar& operator*=(const SimdScalar& s) { return *this = SimdScalar(get() * s.get()); }
	SimdScalar& operator/=(const SimdScalar& s) { return *this = SimdScalar(get() / s.get()); }

private:
	float m_lanes[4];
};

inline constexpr SimdScalar operator+(const SimdScalar& a, const SimdScalar& b) { return SimdScalar(a.get() + b.get()); }
inline constexpr SimdScalar operator-(const SimdScalar& a, const SimdScalar& b) { return SimdScalar(a.get() - b.get()); }
inline constexpr SimdScalar operator*(const SimdScalar& a, const SimdScalar& b) { return SimdScalar(a.get() * b.get()); }
inline constexpr SimdScalar operator/(const SimdScalar& a, const SimdScalar& b) { return SimdScalar(a.get() / b.get()); }

inline constexpr bool operator==(const SimdScalar& a, const SimdScalar& b) { return a.get() == b.get(); }
inline constexpr bool operator!=(const SimdScalar& a, const SimdScalar& b) { return a.get() != b.get(); }
inline constexpr bool operator<(const SimdScalar& a, const SimdScalar& b) { return a.get() < b.get(); }
inline constexpr bool operator<=(const SimdScalar& a, const SimdScalar& b) { return a.get() <= b.get(); }
inline constexpr bool operator>(const SimdScalar& a, const SimdScalar& b) { return a.get() > b.get(); }
inline constexpr bool operator>=(const SimdScalar& a, const SimdScalar& b) { return a.get() >= b.get(); }

// Absolute value of the first lane. Takes exactly a SimdScalar: declared in korvane, it hides
// ::abs there, and an integer must not slip in through the float constructor.
template < typename T >
	requires std::same_as< T, SimdScalar >
inline SimdScalar abs(const T& s)
{
	return SimdScalar(std::fabs(s.get()));
}

}
