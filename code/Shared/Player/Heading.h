#pragma once

#include "Core/Math/Quaternion.h"

namespace game
{

/*! The physics controller's heading: a quarter turn or a re-alignment runs from turnFrom to
 * turnTo over turnDuration seconds. turnTo's Y axis is the ball's up; moveDirection's Z axis is
 * the direction the ball moves in.
 */
struct alignas(16) Heading
{
	korvane::Quaternion turnFrom;
	korvane::Quaternion turnTo;
	korvane::Quaternion moveDirection;
	float turnRemaining = 0.0f;
	float turnDuration = 0.0f;

	//! turnFrom while no turn runs, else the turn's point along the shorter arc.
	korvane::Quaternion getCurrent() const;

	korvane::Vector4 getUp() const;

	korvane::Vector4 getForward() const;
};

}
