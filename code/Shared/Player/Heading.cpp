/*
 * Finds where a turn between two rotations stands by spherical interpolation, and reads direction
 * vectors off the stored rotations. getUp and getForward use turnTo and moveDirection directly, so
 * they do not follow a turn in progress as getCurrent does.
 */
#include <cmath>
#include "Shared/Player/Heading.h"

namespace game
{

using namespace korvane;

namespace
{

Quaternion blend(const Quaternion& a, float wa, const Quaternion& b, float wb)
{
	return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb);
}

}

Quaternion Heading::getCurrent() const
{
	if (turnRemaining <= 0.0f)
		return turnFrom;

	// With a duration of 0.2 and 0.05 remaining, t is 0.75. The duration must be above zero
	// whenever time remains.
	const float t = (turnDuration - turnRemaining) / turnDuration;
	Quaternion to = turnTo;
	float cosAngle = turnFrom.x * to.x + turnFrom.y * to.y + turnFrom.z * to.z + turnFrom.w * to.w;
	// A quaternion and its negative are the same rotation, so flipping the sign selects the
	// shorter arc.
	if (cosAngle < 0.0f)
	{
		to = Quaternion(-to.x, -to.y, -to.z, -to.w);
		cosAngle = -cosAngle;
	}

	// Close rotations blend linearly: the sine of their angle is too small to divide by.
	if (cosAngle >= 0.95f)
		return blend(turnFrom, 1.0f - t, to, t).normalized();

	const float angle = std::acos(cosAngle);
	const float sinAngle = std::sin(angle);
	return blend(turnFrom, std::sin((1.0f - t) * angle) / sinAngle, to, std::sin(t * angle) / sinAngle);
}

Vector4 Heading::getUp() const
{
	return turnTo.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
}

Vector4 Heading::getForward() const
{
	return moveDirection.rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
}

}
