/*
 * Drives entities along their tracks for a given scene time. An update works in two passes: the
 * first sets each entity to its track's evaluated path, the second turns those with a look-at
 * target, using the positions the first pass left. Evaluation wraps a loop section and blends
 * across its seam. The controller remembers the last applied time, and the tracks remember their
 * last look-at rotation for moments when no direction exists.
 */
#include <cmath>
#include <limits>
#include "Core/Math/Matrix44.h"
#include "Theater/TheaterController.h"

namespace korvane::theater
{
namespace
{

constexpr float Pi = 3.1415927f;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.theater.TheaterController", TheaterController, scene::ISceneController)

TheaterController::TheaterController(float duration, bool loop, const RefArray<Track>& tracks)
:	m_duration(duration)
,	m_loop(loop)
,	m_tracks(tracks)
,	m_lastTime(-std::numeric_limits<float>::max())
{
}

TheaterController::~TheaterController() = default;

void TheaterController::update(scene::Scene*, float time, float)
{
	// The remembered time starts at the lowest float, so the first update is not taken for a
	// repeat.
	if (std::abs(m_lastTime - time) <= 1e-6f)
		return;

	for (Track* track : m_tracks)
	{
		if (track && track->getEntity())
			track->getEntity()->setTransform(evaluate(*track, time));
	}

	// After every track is placed, so a target moved by a later track is seen where it is now.
	for (Track* track : m_tracks)
	{
		if (!track || !track->getEntity() || !track->getLookAtEntity())
			continue;
		Transform transform;
		Transform target;
		if (!track->getEntity()->getTransform(transform) || !track->getLookAtEntity()->getTransform(target))
			continue;

		// This pass changes rotations but keeps positions, and a target is read for its position
		// alone, so the order of the tracks does not matter here.
		Transform looking;
		if (lookAt(transform, target.getTranslation(), looking))
			track->setLookAtRotation(looking.getRotation());
		else
		{
			// No direction to look along: keep the orientation of the last look-at, if any.
			Quaternion previous;
			if (!track->getLookAtRotation(previous))
				continue;
			// The path's new position is kept; only the rotation comes from the earlier look-at.
			looking = Transform(transform.getTranslation(), previous);
		}
		track->getEntity()->setTransform(looking);
	}

	m_lastTime = time;
}

Transform TheaterController::evaluate(const Track& track, float time) const
{
	const TransformPath& path = track.getPath();
	const float loopStart = track.getLoopStart();
	const float loopEnd = track.getLoopEnd();
	const float loopEase = track.getLoopEase();

	// Until the first ease section begins, or when the track has no loop section, the path is
	// followed as it is.
	if (!(loopStart < loopEnd && time >= loopEnd - loopEase))
		return path.evaluate(time, m_duration, m_loop).transform();

	// With a loop from 2 to 10, time 12 becomes fmod(10, 8) + 2 = 4.
	const float t = std::fmod(time - loopStart, loopEnd - loopStart) + loopStart;
	const Transform a = path.evaluate(t, m_duration, m_loop).transform();
	if (!(t >= loopEnd - loopEase))
		return a;

	// Across the seam the path's end blends into what precedes the loop's start, so that the
	// jump back to the start is already made when the end is reached.
	const float k = t - (loopEnd - loopEase);
	// With a loop from 2 to 10 and an ease of 1, t = 9.5 gives k = 0.5 and blends in the path at
	// 1.5 with w = 0.5. As t nears 10 this second sample nears 2, where the wrapped time
	// continues.
	const Transform b = path.evaluate(loopStart - loopEase + k, m_duration, m_loop).transform();
	const float w = 1.0f - (std::cos(k / loopEase * Pi) + 1.0f) * 0.5f;
	const Vector4 translation = a.getTranslation() * SimdScalar(1.0f - w) + b.getTranslation() * SimdScalar(w);
	return Transform(translation.asDirection(), blend(a.getRotation(), b.getRotation(), w));
}

Quaternion TheaterController::blend(const Quaternion& a, const Quaternion& b, float w)
{
	Quaternion qa = a;
	float d = qa.x * b.x + qa.y * b.y + qa.z * b.z + qa.w * b.w;
	// A quaternion and its negation are the same rotation; flipping one when the dot product is
	// negative selects the shorter arc.
	if (d < 0.0f)
	{
		qa = Quaternion(-qa.x, -qa.y, -qa.z, -qa.w);
		d = -d;
	}

	float wa = 1.0f - w;
	float wb = w;
	// Nearly equal rotations keep the linear weights, because sin(theta) would come close to zero
	// as a divisor. For d = 0 and w = 0.5, theta is 90 degrees and both weights are about 0.71.
	if (!(1.0f - d < 0.05f))
	{
		const float theta = std::acos(d);
		const float s = std::sin(theta);
		wa = std::sin((1.0f - w) * theta) / s;
		wb = std::sin(w * theta) / s;
	}
	return Quaternion(wa * qa.x + wb * b.x, wa * qa.y + wb * b.y, wa * qa.z + wb * b.z, wa * qa.w + wb * b.w);
}

bool TheaterController::lookAt(const Transform& transform, const Vector4& target, Transform& outTransform)
{
	const Vector4 eye = transform.getTranslation().asPoint();
	const Vector4 up(0.0f, 1.0f, 0.0f, 0.0f);
	const Vector4 toward = target.asPoint() - eye;
	if (length3(toward) <= 1e-6f)
		return false;
	const Vector4 z = normalize3(toward);
	// The cross product vanishes when the direction is parallel to up, which leaves no sideways
	// axis to build on.
	const Vector4 side = cross(up, z);
	if (length3(side) <= 1e-6f)
		return false;
	const Vector4 x = normalize3(side);
	const Vector4 y = normalize3(cross(z, x));

	// A world-to-view matrix for row vectors, with the axes in its columns. Its inverse holds the
	// axes in rows 0 to 2 and the eye in row 3, so the entity faces along its +Z; a target
	// straight along +Z gives the identity rotation.
	const Matrix44 view(
		x.x, y.x, z.x, 0.0f,
		x.y, y.y, z.y, 0.0f,
		x.z, y.z, z.z, 0.0f,
		-dot3(x, eye), -dot3(y, eye), -dot3(z, eye), 1.0f
	);
	const Matrix44 inverse = view.inverse();
	outTransform = Transform(inverse.getRow(3).asDirection(), Quaternion::fromMatrix(inverse));
	return true;
}

}
