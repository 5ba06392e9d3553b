#pragma once

namespace korvane
{

// Two floats, as the serializer stores a two-component vector.
struct Vector2
{
	float x = 0.0f;
	float y = 0.0f;

	constexpr Vector2() = default;

	constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
};

inline constexpr bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
inline constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

}
