/*
 * Stores a clip as timed key poses and blends them into a pose for a given time. getPose settles
 * clips of no key or one key itself and leaves the rest to evaluateSpline, which wraps the time,
 * finds its segment and sums four neighbouring keys. Key times must ascend, because the segment
 * search stops at the first key later than the time.
 */
#include <cmath>
#include "Animation/Animation.h"
#include "Animation/SkeletonUtils.h"
#include "Core/Log/Log.h"
#include "Core/Math/TransformPath.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ValueObjectMember.h"

namespace korvane::animation
{
namespace
{

// Wraps by one count only: with 4 keys, -1 gives 3 and 5 gives 1. That is enough for the offsets
// -1 to +2 used below, given at least two keys.
int32_t wrapIndex(int32_t index, int32_t count)
{
	if (index < 0)
		return index + count;
	if (index >= count)
		return index - count;
	return index;
}

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.animation.Animation", 0, Animation, ISerializable)

bool Animation::KeyPose::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<float>(L"at", at, 0.0f, Member<float>::MaxLimit)))
		return false;
	return serializer >> ValueObjectMember<Pose>(L"pose", pose);
}

bool Animation::serialize(ISerializer& serializer)
{
	if (!(serializer >> AlignedArrayMember<KeyPose>(L"poses", m_keyPoses)))
		return false;
	if (serializer.getDirection() == Direction::Read && m_keyPoses.size() >= 2)
	{
		const float span = m_keyPoses.back().at - m_keyPoses.front().at;
		// Written as a negated comparison so that a NaN span is refused too.
		if (!(span > 0.0f) || !std::isfinite(span))
		{
			log::error << L"Animation load failed; keys span no time (first " << m_keyPoses.front().at << L", last "
				<< m_keyPoses.back().at << L")" << Endl;
			// Leaves a refused clip without keys, so getPose does not touch its output.
			m_keyPoses.resize(0);
			return false;
		}
	}
	return true;
}

void Animation::addKeyPose(float at, const Pose& pose)
{
	KeyPose key;
	key.at = at;
	key.pose = pose;
	m_keyPoses.push_back(key);
}

bool Animation::getPose(float time, Pose& outPose) const
{
	const uint32_t count = m_keyPoses.size();
	if (count == 0)
		return true;
	if (count == 1)
	{
		outPose = m_keyPoses[0].pose;
		return true;
	}
	evaluateSpline(time, -1.0f, 0.5f, outPose);
	return true;
}

void Animation::evaluateSpline(float time, float end, float tension, Pose& outPose) const
{
	const int32_t n = int32_t(m_keyPoses.size());
	outPose.clear();
	if (n < 2)
		return;

	const float start = m_keyPoses[0].at;
	const float last = end > 0.0f ? end : m_keyPoses[uint32_t(n - 1)].at;

	// The clip loops: the time goes into [start, last] by whole spans. Stepping one span at a time
	// from the first key would never end for a zero span and overshoots when the first key is not at 0.
	const float t = TransformPath::wrapTime(time, start, last);

	int32_t g = 0;
	while (g < n - 1 && m_keyPoses[uint32_t(g + 1)].at <= t)
		++g;

	const int32_t i0 = wrapIndex(g - 1, n);
	const int32_t i1 = g;
	const int32_t i2 = wrapIndex(g + 1, n);
	const int32_t i3 = wrapIndex(g + 2, n);

	const float t0 = m_keyPoses[uint32_t(i1)].at;
	float t1 = m_keyPoses[uint32_t(i2)].at;
	// Past the last key the next one is the first, whose time lies behind, so the segment runs to
	// the end time. Keys at 0, 1 and 2 with end 3 and time 2.5 give t0 = 2, t1 = 3 and u = 0.5.
	if (t1 <= t0)
		t1 = end;

	// A segment of no length (repeated key times, or the end at the last key) stays at its key.
	const float length = t1 - t0;
	const float u = (length != 0.0f && std::isfinite(length)) ? (t - t0) / length : 0.0f;
	const float u2 = u * u;
	const float u3 = u2 * u;
	const float h = 3.0f * u2 - 2.0f * u3;

	// The weights sum to 1 for any u. At u = 0 only w1 is left and at u = 1 only w2, so the curve
	// meets its keys; at u = 0.5 with tension 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
	const float w0 = -tension * (u3 - 2.0f * u2 + u);
	const float w1 = 1.0f - h - tension * (u3 - u2);
	const float w2 = h + tension * (u3 - 2.0f * u2 + u);
	const float w3 = tension * (u3 - u2);

	sumWeightedPoses(
		outPose,
		m_keyPoses[uint32_t(i1)].pose, SimdScalar(w1),
		m_keyPoses[uint32_t(i2)].pose, SimdScalar(w2),
		m_keyPoses[uint32_t(i0)].pose, SimdScalar(w0),
		m_keyPoses[uint32_t(i3)].pose, SimdScalar(w3)
	);
}

}
