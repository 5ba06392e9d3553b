/*
 * Predicts how a ball moves along a row of blocks, one fixed step at a time. A step integrates the
 * body, finds the ground under it, then runs the handler of the current state, which may change
 * velocity or state. The order matters: the physics leaves the touched blocks for the ground
 * analysis, the analysis sets the offset the handlers decide on, and rolling leaves a velocity
 * change that the next physics applies.
 */
#include <algorithm>
#include "RowModel.h"

namespace game::test
{

namespace
{

//! Mass of the ball's body, which sets how much an angular impulse spins it.
constexpr float BallMass = 1000.0f;

}

// Heights beyond the last block are ignored. The first top is read, so count must be at least 1,
// and each gap must be a valid block number. A height of 1 gives a top of 1.125.
RowModel::RowModel(int32_t count, std::vector<float> heights, std::vector<int32_t> gaps, float radius)
:	m_exists(size_t(count), true)
,	m_tops(size_t(count), 0.125f)
,	m_radius(radius)
{
	for (size_t k = 0; k < heights.size() && k < m_tops.size(); ++k)
		m_tops[k] = heights[k] + 0.125f;
	for (int32_t gap : gaps)
		m_exists[size_t(gap)] = false;
	y = m_tops[0] + radius;
	m_recordedY = y;
	// The ball starts resting on the first block; its first analysis finds the ground.
	m_contactZ = 0.0f;
	m_groundZ = 0.0f;
}

// Sets only the body; state and timers stay, and a jump in the next step still aims from the
// position recorded after the last move.
void RowModel::anchor(float y_, float z_, float vy_, float vz_, float spin_)
{
	y = y_;
	z = z_;
	vy = vy_;
	vz = vz_;
	spin = spin_;
}

void RowModel::step(const Input& input)
{
	m_input = input;
	physics();
	analyse();
	move();
}

int32_t RowModel::blockAt(float at) const
{
	const int32_t k = int32_t(std::floor(at + 0.5f));
	return exists(k) ? k : -1;
}

float RowModel::distanceToBlock(int32_t k) const
{
	const float top = m_tops[size_t(k)];
	const float dz = std::max({ float(k) - 0.5f - z, 0.0f, z - (float(k) + 0.5f) });
	const float dy = std::max({ top - 0.25f - y, 0.0f, y - top });
	return std::sqrt(dz * dz + dy * dy);
}

int32_t RowModel::sweep(float fromY, float radius, float length) const
{
	int32_t best = -1;
	float bestDrop = length;
	const int32_t centre = int32_t(std::floor(z + 0.5f));
	for (int32_t k = centre - 1; k <= centre + 1; ++k)
	{
		if (!exists(k))
			continue;
		const float dz = std::max({ float(k) - 0.5f - z, 0.0f, z - (float(k) + 0.5f) });
		if (dz >= radius || fromY < m_tops[size_t(k)] - 0.25f)
			continue;
		// Beside an edge the sphere must sink further before it touches: with radius 0.5 and dz
		// 0.3 the contact lies 0.4 below the centre, not 0.5.
		const float drop = std::max(fromY - m_tops[size_t(k)] - std::sqrt(radius * radius - dz * dz), 0.0f);
		if (drop <= bestDrop)
		{
			bestDrop = drop;
			best = k;
		}
	}
	return best;
}

void RowModel::physics()
{
	// Blocks the ball touches are found before the step moves it.
	std::vector<int32_t> touched;
	const int32_t centre = int32_t(std::floor(z + 0.5f));
	for (int32_t k = centre - 1; k <= centre + 1; ++k)
	{
		if (exists(k) && distanceToBlock(k) <= m_radius + 0.01f && touched.size() < 2)
			touched.push_back(k);
	}
	m_touched = touched;

	vy += m_pendingVy;
	vz += m_pendingVz;
	m_pendingVy = 0.0f;
	m_pendingVz = 0.0f;
	vy -= G * Dt;

	const int32_t k = blockAt(z);
	if (k >= 0)
	{
		const float gap = y - (m_tops[size_t(k)] + m_radius);
		// The fastest descent that ends this step exactly on the surface: a gap of 0 allows 0, a
		// gap of 0.1 allows -6.
		const float least = -gap / Dt;
		if (vy < least)
		{
			const float normal = least - vy;
			vy = least;
			const float limit = Mu * normal;
			const float slip = vz - spin;
			// An impulse j takes j from vz and adds 2.5 j to the spin, closing the slip by 3.5 j.
			// At rest the limit is 0.475 / 6, about 0.079, so a slip of 0.35 asks for 0.1 and gets
			// 0.079.
			const float j = std::clamp(slip / 3.5f, -limit, limit);
			vz -= j;
			spin += 2.5f * j;
		}
	}
	y += vy * Dt;
	z += vz * Dt;
}

void RowModel::analyse()
{
	int32_t ground = sweep(y, m_radius, 0.05f);
	if (ground < 0 && !m_touched.empty())
		ground = m_touched[0];
	// Without ground, the contact and ground positions keep their last values, so localOffset goes
	// on measuring from the last block.
	if (ground < 0)
		onGround = false;
	else
	{
		const int32_t below = blockAt(z);
		if (below >= 0 && y - m_tops[size_t(below)] - m_radius < 0.05f)
			onGround = true;
		// Between two blocks touched at once, the one ahead is the ground.
		if (m_touched.size() == 2)
		{
			// At z 2.5 between blocks 2 and 3, block 3 is chosen when heading forward and block 2
			// when heading back.
			if ((z - float(m_touched[0])) * m_forward < 0.0f)
				ground = m_touched[0];
			else if ((z - float(m_touched[1])) * m_forward < 0.0f)
				ground = m_touched[1];
		}
		m_contactZ = z;
		m_groundZ = float(ground);
	}
	blockBelow = sweep(y, m_radius, 0.05f) >= 0 || !m_touched.empty();
	m_touched.clear();
}

void RowModel::move()
{
	switch (state)
	{
	case 0:
		idle();
		break;
	case 1:
		rolling();
		break;
	case 2:
		flying();
		break;
	case 3:
		falling();
		break;
	default:
		break;
	}
	m_recordedY = y;
	m_recordedZ = z;
}

bool RowModel::direction(float& outSign) const
{
	if (m_input.forward)
		outSign = 1.0f;
	else if (m_input.back)
		outSign = -1.0f;
	else
		return false;
	return true;
}

void RowModel::idle()
{
	vy = 0.0f;
	vz = 0.0f;
	float sign = 0.0f;
	const bool hasDirection = direction(sign);
	if (!onGround)
		startFalling();
	else if (autoMove)
		startRolling();
	else if (autoJump)
		jump(3);
	else if (m_input.jump)
	{
		if (hasDirection)
		{
			m_forward = sign;
			jump(2);
		}
		else
			jump(0);
	}
	else if (hasDirection)
	{
		m_forward = sign;
		startRolling();
	}
	if (state == 0)
		spin = 0.0f;
}

void RowModel::rolling()
{
	const float speed = std::sqrt(vy * vy + vz * vz);
	const float offset = localOffset();
	// For about ten steps after startRolling, a missing block below does not start a fall.
	if (m_rollGrace >= 0.0f)
		m_rollGrace -= Dt;
	if (m_rollGrace < 0.0f && !blockBelow)
	{
		startFalling();
		return;
	}

	float sign = 0.0f;
	const bool hasDirection = direction(sign);
	if (m_input.jump && offset > -0.1f && onGround && hasDirection && sign == m_forward)
	{
		jump(2);
		return;
	}
	if (offset >= 0.0f && offset <= 0.5f && autoJump)
	{
		jump(3);
		return;
	}

	float changeY = 0.0f;
	float changeZ = 0.0f;
	// Too fast, the velocity is scaled to length 2; too slow, it gains at most 0.7 a step, so 0.5
	// gains 0.7 and 1.5 gains 0.5.
	if (speed > 2.0f)
	{
		changeY = vy * (2.0f - speed) / speed;
		changeZ = vz * (2.0f - speed) / speed;
	}
	else if (speed < 2.0f)
		changeZ = m_forward * std::min(2.0f - speed, 0.7f);

	bool keepRolling = autoMove;
	if (hasDirection)
		keepRolling = autoMove || sign == m_forward;
	// Close before a centre where the ball is to stop, braking by a fifth replaces the change
	// above until the speed is down to 0.5.
	if (offset >= -0.2f && offset < 0.0f && !keepRolling && speed > 0.5f)
	{
		changeY = -0.2f * vy;
		changeZ = -0.2f * vz;
	}

	// A centre counts once, when the offset goes from negative to zero or more. startRolling
	// clears the flag, so starting at or past a centre does not count it.
	if (offset < 0.0f)
		m_passedBehind = true;
	else if (m_passedBehind)
	{
		++centres;
		m_passedBehind = false;
		if (!keepRolling)
		{
			stop();
			return;
		}
	}
	m_pendingVy = changeY;
	m_pendingVz = changeZ;
}

void RowModel::flying()
{
	m_stateTime += Dt;
	float sign = 0.0f;
	// A jump of kind 0 can turn into kind 2 during its first 0.1 seconds. The new jump clears
	// m_canRedirect, which ends the mutual calls of jump and flying.
	if (m_stateTime < 0.1f && m_canRedirect && direction(sign))
	{
		m_forward = sign;
		jump(2);
		return;
	}
	// onGround can still be true just after take-off, so a landing counts only after 0.2 seconds.
	if (onGround && m_stateTime > 0.2f)
	{
		const float offset = localOffset();
		if (((offset > 0.5f || offset < -0.1f) && !m_input.jump) || autoMove)
		{
			vy = 0.0f;
			vz = 0.0f;
			startRolling();
		}
		else
			stop();
	}
	else if (m_stateTime >= flightTime)
		startFalling();
}

void RowModel::falling()
{
	if (m_steering && !m_dropping)
	{
		const float fromStart = std::hypot(y - m_fallStartY, z - m_fallStartZ);
		const float sum = std::hypot(y - m_fallTargetY, z - m_fallTargetZ) + fromStart;
		// Share of the way covered: 1 from the start and 3 from the target gives 0.25, and the
		// ball is put on the straight line at that point.
		const float f = sum > 0.0f ? fromStart / sum : 1.0f;
		y = m_fallStartY * (1.0f - f) + m_fallTargetY * f;
		z = m_fallStartZ * (1.0f - f) + m_fallTargetZ * f;
		if (blockBelow && f > 0.4f)
			m_steering = false;
	}
	if (blockBelow)
	{
		if (m_dropping)
			startRolling();
		else
		{
			const float offset = localOffset();
			if (offset >= -0.5f && offset <= 0.5f)
			{
				if (offset < -0.1f)
					startRolling();
				else
					stop();
			}
		}
	}
}

void RowModel::jump(int32_t kind)
{
	++jumps;
	float distance = float(kind) - localOffset();
	float height = 0.0f;
	if (distance > 1.0f)
	{
		// The landing block is looked for below the landing point, from half a unit above.
		const float atZ = m_recordedZ + m_forward * distance;
		const int32_t k = blockAt(atZ);
		if (k >= 0)
		{
			const float hit = m_recordedY + 0.5f - m_tops[size_t(k)];
			if (hit >= 0.0f && hit < 2.0f)
			{
				const float targetY = m_tops[size_t(k)] + m_radius;
				distance = (float(k) - m_recordedZ) * m_forward;
				// Only a landing more than 0.05 above the recorded height raises the aim; level or
				// lower blocks leave height at 0.
				if (hit < m_radius + 0.5f - 0.05f)
					height = targetY - m_recordedY;
			}
		}
	}

	float speed = kind == 0 ? 4.0f : (kind == 2 ? 4.7f : 5.8f);
	float theta = 3.14159265f / 2.0f;
	bool found = false;
	for (int32_t i = 0; i < 50 && !found; ++i)
	{
		const float v = speed + 0.1f * float(i);
		// Negative e means the target is out of reach at speed v, so the next try is 0.1 faster.
		// Kind 2 over a distance of 2 at height 0 gives about 88 at 4.7, so the first try holds.
		const float e = v * v * v * v - G * (2.0f * height * v * v + G * distance * distance);
		if (e >= 0.0f)
		{
			theta = std::atan2(v * v + std::sqrt(e), G * distance);
			speed = v;
			found = true;
		}
	}
	if (!found)
		speed += 5.0f;

	const float horizontal = speed * std::cos(theta);
	const float vertical = speed * std::sin(theta);
	m_stateTime = 0.0f;
	// The later root of height = vertical * t - 5 * t * t, when the ball comes down onto the
	// target.
	flightTime = (vertical + std::sqrt(std::max(vertical * vertical - 20.0f * height, 0.0f))) * 0.1f;
	vy = vertical;
	vz = m_forward * horizontal;
	launchVy = vy;
	launchVz = vz;
	if (kind == 2 || kind == 3)
	{
		const float omega = spin / m_radius;
		if (omega * omega < 10.0f * speed)
			spin += m_forward * m_radius * (10.0f * speed - omega * omega) / (0.4f * BallMass * m_radius * m_radius);
	}
	m_canRedirect = kind == 0;
	state = 2;
	flying();
}

void RowModel::startRolling()
{
	state = 1;
	m_passedBehind = false;
	m_rollGrace = 1.0f / 6.0f;
}

void RowModel::stop()
{
	state = 0;
	vy = 0.0f;
	vz = 0.0f;
}

void RowModel::startFalling()
{
	const bool wasRolling = state == 1;
	const float speed = std::sqrt(vy * vy + vz * vz);
	m_steering = false;
	const int32_t k = sweep(y - 0.5f, m_radius * 0.5f, 10.0f);
	if (k >= 0)
	{
		m_steering = true;
		m_fallStartY = y;
		m_fallStartZ = z;
		m_fallTargetY = m_tops[size_t(k)] + m_radius;
		m_fallTargetZ = float(k);
		const float length = std::hypot(m_fallTargetY - y, m_fallTargetZ - z);
		vy = (m_fallTargetY - y) / length * speed;
		vz = (m_fallTargetZ - z) / length * speed;
	}
	else
	{
		vy = -speed;
		vz = 0.0f;
	}
	// With no block to steer to, a fall from rolling goes straight down and rolls on at the next
	// contact instead of stopping.
	m_dropping = wasRolling ? !m_steering : false;
	state = 3;
}

}
