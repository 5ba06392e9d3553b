/*
 * Computes the eye pose once per simulation step and turns the last two poses into a view matrix
 * for each frame. A state machine in update picks the pose: a spring behind the ball, an orbit
 * around the level's box, a pose set from outside, or a timed blend between a saved return pose
 * and a mode pose. The enter and leave calls only save poses and change the state; the next update
 * does the moving. Physics sweeps keep the eye clear of obstacles, and without a physics manager
 * they are skipped.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include "Framework/IEnvironment.h"
#include "Framework/IPhysicsServer.h"
#include "Physics/Body.h"
#include "Physics/PhysicsManager.h"
#include "Physics/QueryResult.h"
#include "Shared/Camera/PlayerCamera.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.PlayerCamera", PlayerCamera, Camera)

namespace
{

const float c_pi = 3.14159265f;
const float c_halfPi = 1.5707964f;
const float c_degree = 0.017453292f;
// 0.2 degrees, the largest turn of the idle sway about either axis.
const float c_swayAngle = 0.0034906587f;
const float c_maxFloat = std::numeric_limits<float>::max();

Quaternion rotationX(float angle)
{
	return Quaternion(std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f));
}

Quaternion rotationY(float angle)
{
	return Quaternion(0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f));
}

Transform rotated(const Quaternion& rotation)
{
	return Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), rotation);
}

Transform moved(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

// Null when the environment or its physics server is missing; callers then treat the way as free.
physics::PhysicsManager* physicsManagerOf(palisar::IEnvironment* environment)
{
	palisar::IPhysicsServer* physicsServer = environment ? environment->getPhysicsServer() : nullptr;
	return physicsServer ? physicsServer->getPhysicsManager() : nullptr;
}

// A NaN value passes through, since both comparisons fail; orbitPose tests for it first.
float clamp(float value, float lower, float upper)
{
	return std::min(std::max(value, lower), upper);
}

}

PlayerCamera::PlayerCamera(const Transform& playerTransform, float viewTilt, float positionTilt, float distance, float springTension)
:	m_positionTilt(positionTilt)
,	m_viewTilt(viewTilt)
,	m_distance(distance)
,	m_springTension(springTension)
,	m_boundsMin(c_maxFloat, c_maxFloat, c_maxFloat, 0.0f)
,	m_boundsMax(-c_maxFloat, -c_maxFloat, -c_maxFloat, 0.0f)
{
	// From the ball outwards: tilt, back off by the distance, then turn the view on the spot. This
	// is the base pose of followStep, so a neutral look starts where following will hold it.
	m_current = playerTransform * rotated(rotationX(m_positionTilt)) * moved(0.0f, 0.0f, -m_distance) * rotated(rotationX(-m_viewTilt));
	m_previous = m_current;
}

void PlayerCamera::update(palisar::IEnvironment* environment, float deltaTime, const Transform& playerTransform)
{
	// Saved before any state moves the eye, so in a state that leaves the pose alone both poses
	// become equal and the view stands still.
	m_previous = m_current;
	switch (m_state)
	{
	case Follow:
		followStep(physicsManagerOf(environment), deltaTime, playerTransform);
		break;

	case Orbit:
		m_head += m_headSpeed * deltaTime * 2.0f;
		m_pitch -= m_pitchSpeed * deltaTime * 2.0f;
		m_orbitDistance += m_zoomSpeed * deltaTime * 2.0f;
		// Must follow the three additions: orbitPose writes the wrapped and clamped values back,
		// so held input cannot pile up beyond a limit.
		m_current = orbitPose(playerTransform.getRotation());
		break;

	// Each blend shows its start pose exactly in its first step: the timer is read before it runs down.
	case BlendToFollow:
		m_current = blend(m_blendTimer, m_modePose, m_returnPose);
		m_blendTimer -= deltaTime;
		if (m_blendTimer <= 0.0f)
		{
			// Lands exactly on the target, as the last weight rarely reaches 0. The spring takes
			// over from here and closes the distance to wherever the ball is now.
			m_current = m_returnPose;
			m_state = Follow;
		}
		break;

	case BlendToFixed:
	case BlendToOrbit:
		m_current = blend(m_blendTimer, m_returnPose, m_modePose);
		m_blendTimer -= deltaTime;
		if (m_blendTimer <= 0.0f)
		{
			m_current = m_modePose;
			m_state = m_state == BlendToFixed ? Fixed : Orbit;
		}
		break;

	default:
		break;
	}
	// Runs in every state, so the sway does not restart when the state changes.
	m_elapsed += deltaTime;
}

void PlayerCamera::followStep(physics::PhysicsManager* physicsManager, float deltaTime, const Transform& playerTransform)
{
	// Share of the remaining way covered in this step: a tension of 5 and a step of 0.02 give 0.1.
	// The upper limit stops a long step from overshooting the target.
	float k = clamp(m_springTension * deltaTime, 0.0f, 1.0f);
	if (m_firstUpdate)
	{
		m_firstUpdate = false;
		// The first step goes straight to the target, with no glide from the constructed pose.
		k = 1.0f;
	}

	// The look value eases per step towards one of five levels of the look input.
	const float x = clamp((m_pitchSpeed + 1.0f) * 0.5f, -1.0f, 1.0f);
	// Input -1, 0 and 1 give x = 0, 0.5 and 1, truncated to 0, 2 and 4, so the targets are 1, 0
	// and -1; input 0.5 gives x = 0.75, then 3 and -0.5.
	const float lookTarget = 1.0f - 0.5f * std::trunc(4.0f * x + 0.5f);
	// While following, m_pitch is a blend weight in [-1, 1], not an angle as in the orbit. It
	// closes 6% of the gap in each step, whatever deltaTime is.
	m_pitch = clamp(m_pitch * 0.94f + lookTarget * 0.06f, -1.0f, 1.0f);

	const Transform base = rotated(rotationX(m_positionTilt)) * moved(0.0f, 0.0f, -m_distance) * rotated(rotationX(-m_viewTilt));
	Transform local;
	if (m_pitch >= 0.0f)
	{
		// Fully reached at look value 1: straight down from m_distance above a point half a unit
		// ahead of the ball.
		const Transform above = Transform(Vector4(0.0f, 0.0f, 0.5f, 0.0f), rotationX(c_halfPi)) * moved(0.0f, 0.0f, -m_distance);
		local = blend(m_pitch, above, base);
	}
	else
	{
		// Fully reached at look value -1: about one unit behind the ball, looking 50 degrees
		// upwards (10 - 60), whatever m_distance is.
		const Transform below = rotated(rotationX(10.0f * c_degree)) * moved(0.0f, 0.0f, -1.0f) * rotated(rotationX(-60.0f * c_degree));
		local = blend(-m_pitch, below, base);
	}
	Transform target = playerTransform * local;

	// Something between the ball and the camera pulls the camera in front of it.
	const Vector4 p = playerTransform.getTranslation().asDirection();
	const Vector4 offset = target.getTranslation().asDirection() - p;
	const float length = length3(offset);
	physics::QueryResult result;
	// The minimum length keeps the division away from zero and the sweep length positive.
	if (physicsManager && length > 0.3f)
	{
		const Vector4 direction = offset / SimdScalar(length);
		if (physicsManager->querySweep((p + direction).asPoint(), direction, length - 0.3f, 0.3f, 1, nullptr, result))
			target = Transform((result.position + result.normal * SimdScalar(0.1f)).asDirection(), target.getRotation());
	}

	// The shortened target goes through the spring too, so an obstacle draws the eye in smoothly
	// instead of making it jump.
	m_current = blend(k, target, m_current);
}

void PlayerCamera::boundsHalfAndCentre(Vector4& outHalf, Vector4& outCentre) const
{
	// The constructor sets the minimum to the largest float and the maximum to its negative, so x
	// alone reveals a box that was never set.
	if (m_boundsMax.x < m_boundsMin.x)
	{
		outHalf = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
		outCentre = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
		return;
	}
	outHalf = ((m_boundsMax - m_boundsMin) * SimdScalar(0.5f)).asDirection();
	outCentre = ((m_boundsMax + m_boundsMin) * SimdScalar(0.5f)).asPoint();
}

Transform PlayerCamera::orbitPose(const Quaternion& playerRotation)
{
	// A heading far out of range (or not a number) is brought back in one step rather than by turns.
	if (!(std::fabs(m_head) < 1000.0f))
		m_head = std::isfinite(m_head) ? std::remainder(m_head, 2.0f * c_pi) : 0.0f;
	// Brings the heading into [-pi, pi]: 3.5 becomes about -2.78, the same direction.
	while (m_head > c_pi)
		m_head -= 2.0f * c_pi;
	while (m_head < -c_pi)
		m_head += 2.0f * c_pi;
	m_pitch = std::isnan(m_pitch) ? 0.0f : clamp(m_pitch, -c_halfPi, c_halfPi);

	Vector4 half, centre;
	boundsHalfAndCentre(half, centre);
	// The farthest distance grows with the box: half its diagonal plus 4. An empty box therefore
	// allows 1 to 4.
	m_orbitDistance = std::min(std::max(m_orbitDistance, 1.0f), length3(half) + 4.0f);

	// Pitch is applied before heading, so the orbit adds no roll. Since the eye then backs off
	// along its own view axis, it faces the centre at any angle.
	const Quaternion orbit = rotationY(m_head) * rotationX(m_pitch);
	const Quaternion rotation = m_orbitRelative ? playerRotation * orbit : orbit;
	return Transform((centre + rotation.rotate(Vector4(0.0f, 0.0f, -m_orbitDistance, 0.0f))).asDirection(), rotation);
}

void PlayerCamera::setBounds(const Vector4& boundsMin, const Vector4& boundsMax)
{
	m_boundsMin = boundsMin;
	m_boundsMax = boundsMax;
}

void PlayerCamera::enterOrbit(palisar::IEnvironment* environment, const Transform& playerTransform)
{
	m_state = BlendToOrbit;
	m_returnPose = m_current;
	m_blendTimer = 1.0f;
	m_orbitRelative = true;

	// The free viewpoint nearest to the camera, over a grid of 9 pitches and 18 headings.
	physics::PhysicsManager* physicsManager = physicsManagerOf(environment);
	const Vector4 p = playerTransform.getTranslation().asDirection();
	const Vector4 eye = m_current.getTranslation().asDirection();
	// A squared distance, so only viewpoints within 100 units of the eye count. If none is free,
	// heading and pitch stay 0.
	float best = 10000.0f;
	float chosenHead = 0.0f;
	float chosenPitch = 0.0f;
	for (int32_t pitch = -80; pitch <= 80; pitch += 20)
	{
		for (int32_t head = 0; head <= 340; head += 20)
		{
			m_head = float(head) * c_degree;
			m_pitch = float(pitch) * c_degree;
			// Uses the members as scratch space and wraps them: heading 340 degrees comes back as
			// -20, and that is the value kept below.
			const Transform candidate = orbitPose(playerTransform.getRotation());
			const Vector4 offset = candidate.getTranslation().asDirection() - p;
			const float length = length3(offset);
			physics::QueryResult result;
			if (physicsManager && length > 0.0f)
			{
				const Vector4 direction = offset / SimdScalar(length);
				if (physicsManager->querySweep((p + direction * SimdScalar(0.3f)).asPoint(), direction, length, 0.5f, 1, nullptr, result))
					continue;
			}
			const Vector4 toEye = candidate.getTranslation().asDirection() - eye;
			const float d2 = dot3(toEye, toEye);
			if (d2 < best)
			{
				best = d2;
				chosenHead = m_head;
				chosenPitch = m_pitch;
			}
		}
	}
	m_head = chosenHead;
	m_pitch = chosenPitch;

	// While following, m_pitchSpeed held the look input; clearing it keeps that from turning the
	// orbit.
	m_headSpeed = m_pitchSpeed = m_zoomSpeed = 0.0f;
	Vector4 half, centre;
	boundsHalfAndCentre(half, centre);
	// orbitPose raises this to at least 1, so an empty box still gets a distance.
	m_orbitDistance = length3(half);
	m_modePose = orbitPose(playerTransform.getRotation());
	// With both poses equal, getView gives the same pose for any interval until the next update.
	m_previous = m_current;
}

void PlayerCamera::leaveOrbit()
{
	m_state = BlendToFollow;
	m_modePose = m_current;
	m_blendTimer = 1.0f;
	// The orbit left an angle here, which followStep would read as its look weight; 0 means a
	// neutral look.
	m_pitch = 0.0f;
	m_previous = m_current;
}

void PlayerCamera::enterFixed()
{
	// The timer is not restarted: after construction or a finished blend the next update lands at once.
	m_state = BlendToFixed;
	m_returnPose = m_current;
	m_previous = m_current;
}

void PlayerCamera::setFixedTransform(const Transform& transform)
{
	// Ignored during the blend, so a pose from outside takes hold only after the update that
	// reaches Fixed.
	if (m_state == Fixed)
		m_current = transform;
}

void PlayerCamera::setOverrideView(const Transform& view)
{
	m_overrideView = view;
	m_overrideActive = true;
}

void PlayerCamera::clearOverrideView()
{
	m_overrideActive = false;
}

void PlayerCamera::getView(Matrix44& outView, float interval) const
{
	if (m_overrideActive)
	{
		outView = m_overrideView.toMatrix44();
		return;
	}
	// Interval 0 gives the previous step and 1 the current one. The inverse turns the
	// camera-to-world pose into world-to-view.
	const Transform view = blend(interval, m_current, m_previous).inverse();
	if (m_state == Fixed)
	{
		outView = view.toMatrix44();
		return;
	}
	// The idle sway turns the view about a point two units ahead of the eye.
	const float a1 = c_swayAngle * std::sin(2.9f * m_elapsed);
	const float a2 = c_swayAngle * std::sin(1.73f * m_elapsed);
	// Multiplied in front of the view, so it acts in camera space: the point at z = 2 moves to the
	// origin, is turned there without shifting, and moves back. The two unequal frequencies keep
	// the motion from looking like a plain swing.
	const Transform sway = moved(0.0f, 0.0f, 2.0f) * rotated(rotationX(a2)) * rotated(rotationY(a1)) * moved(0.0f, 0.0f, -2.0f);
	outView = (sway * view).toMatrix44();
}

Transform PlayerCamera::blend(float w, const Transform& a, const Transform& b)
{
	const Vector4 translation = b.getTranslation() * SimdScalar(1.0f - w) + a.getTranslation() * SimdScalar(w);

	const Quaternion& qa = a.getRotation();
	Quaternion qb = b.getRotation();
	float d = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
	// A quaternion and its negative are the same rotation; flipping one selects the shorter arc.
	if (d < 0.0f)
	{
		qb = Quaternion(-qb.x, -qb.y, -qb.z, -qb.w);
		d = -d;
	}
	float wa = w;
	float wb = 1.0f - w;
	// Below a dot product of about 0.95 the weights follow the arc; above it sin(theta) nears zero
	// and the division would lose precision, so the linear weights stay. The negated test sends
	// NaN this way as well.
	if (!(1.0f - d < 0.05f))
	{
		const float theta = std::acos(std::min(d, 1.0f));
		const float sinTheta = std::sin(theta);
		wa = std::sin(w * theta) / sinTheta;
		wb = std::sin((1.0f - w) * theta) / sinTheta;
	}
	const Quaternion q(wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y, wa * qa.z + wb * qb.z, wa * qa.w + wb * qb.w);
	const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
	// Linear weights shorten the quaternion, so it is normalised. A length near zero or NaN fails
	// the test and gives the identity.
	const Quaternion rotation = length > 1e-6f ? Quaternion(q.x / length, q.y / length, q.z / length, q.w / length) : Quaternion::identity();
	return Transform(translation.asDirection(), rotation);
}

}
