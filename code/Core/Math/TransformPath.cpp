/*
 * Stores timed frames and interpolates between them with a cubic spline. An insertion keeps the
 * keys in ascending time, which the search in evaluate depends on. An evaluation first brings the
 * time into range, then finds the segment and its two neighbours, and finally blends positions and
 * angles component by component. The resulting frame becomes a rotation and translation only when
 * transform() is called.
 */
#include <algorithm>
#include <cmath>
#include "Core/Math/TransformPath.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/ValueObjectMember.h"

namespace korvane
{
namespace
{

//! Rotation by the angle about one axis; tiny angles give exactly the identity.
Quaternion axisRotation(float angle, int axis)
{
	if (std::abs(angle) < 1e-6f)
		return Quaternion::identity();
	Quaternion q(0.0f, 0.0f, 0.0f, std::cos(angle * 0.5f));
	const float s = std::sin(angle * 0.5f);
	if (axis == 0)
		q.x = s;
	else if (axis == 1)
		q.y = s;
	else
		q.z = s;
	return q;
}

//! The difference of two frames, position and orientation apart.
struct Delta
{
	Vector4 position;
	Vector4 orientation;
};

Delta difference(const TransformPath::Frame& a, const TransformPath::Frame& b)
{
	return { a.position - b.position, a.orientation - b.orientation };
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.TransformPath", 0, TransformPath, ISerializable)

Transform TransformPath::Frame::transform() const
{
	// The rightmost factor acts first: a vector turns about Z, then X, then Y. Swapping factors
	// changes the orientation.
	const Quaternion rotation =
		axisRotation(orientation.x, 1) *
		axisRotation(orientation.y, 0) *
		axisRotation(orientation.z, 2);
	return Transform(position.asDirection(), rotation);
}

bool TransformPath::Frame::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<Vector4>(L"position", position)))
		return false;
	return serializer >> Member<Vector4>(L"orientation", orientation);
}

bool TransformPath::Key::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<float>(L"T", T, 0.0f, Member<float>::MaxLimit)))
		return false;
	if (!(serializer >> Member<Vector4>(L"tcb", tcb)))
		return false;
	return serializer >> ValueObjectMember<Frame>(L"value", value);
}

void TransformPath::insert(float time, const Frame& frame)
{
	Key key;
	key.T = time;
	key.value = frame;

	const uint32_t count = m_keys.size();
	// The empty case must come first, because the later tests read key 0 and key count - 1.
	if (count == 0)
		m_keys.push_back(key);
	else if (time <= m_keys[0].T)
		m_keys.insert(m_keys.begin(), &key, &key + 1);
	else if (time >= m_keys[count - 1].T)
		m_keys.push_back(key);
	else
	{
		for (uint32_t i = 0; i + 1 < count; ++i)
		{
			if (m_keys[i].T < time && time < m_keys[i + 1].T)
			{
				m_keys.insert(m_keys.begin() + i + 1, &key, &key + 1);
				break;
			}
		}
	}
}

TransformPath::Frame TransformPath::evaluate(float time, float end, bool loop) const
{
	const int32_t n = int32_t(m_keys.size());
	if (n == 0)
		return Frame();
	if (n == 1)
		return m_keys[0].value;

	const float first = m_keys[0].T;
	const float last = m_keys[n - 1].T;

	float t;
	if (loop)
		t = wrapTime(time, first, end > 0.0f ? end : last);
	else
		t = std::max(first, std::min(time, last));

	// Finds the last key at or before t, so among keys of equal time the later one starts the
	// segment.
	int32_t i = 0;
	while (i < n - 1 && m_keys[i + 1].T <= t)
		++i;

	int32_t i0, i2, i3;
	if (loop)
	{
		// Neighbours wrap around the ends: with n = 4 and i = 3 they are 2, 0 and 1.
		i0 = (i - 1 + n) % n;
		i2 = (i + 1) % n;
		i3 = (i + 2) % n;
	}
	else
	{
		// Neighbours past an end repeat the end key, so its missing difference becomes zero.
		i0 = std::max(i - 1, 0);
		i2 = std::min(i + 1, n - 1);
		i3 = std::min(i + 2, n - 1);
	}

	const Frame& p0 = m_keys[i0].value;
	const Frame& p1 = m_keys[i].value;
	const Frame& p2 = m_keys[i2].value;
	const Frame& p3 = m_keys[i3].value;

	const float t0 = m_keys[i].T;
	float t1 = m_keys[i2].T;
	// The next key is not later when the loop closes from the last key to the first; the segment
	// then lasts until end. With the last key at 8, end = 10 and t = 9, u is 0.5. A held last key
	// has t = t0, so u is 0 and its own value results.
	if (!(t1 > t0))
		t1 = end;
	const float u = t0 < t1 ? (t - t0) / (t1 - t0) : 0.0f;

	// Key i's tension, continuity and bias shape both tangents of its segment.
	const Vector4& tcb = m_keys[i].tcb;
	// With tcb all zero the four weights are 0.5, and each tangent is half the sum of its two
	// differences. A tension of 1 makes both tangents zero.
	const float tension = 1.0f - tcb.x;
	const float a = tension * (1.0f + tcb.y) * (1.0f + tcb.z) * 0.5f;
	const float b = tension * (1.0f - tcb.y) * (1.0f - tcb.z) * 0.5f;
	const float c = tension * (1.0f - tcb.y) * (1.0f + tcb.z) * 0.5f;
	const float d = tension * (1.0f + tcb.y) * (1.0f - tcb.z) * 0.5f;

	const Delta d10 = difference(p1, p0);
	const Delta d21 = difference(p2, p1);
	const Delta d32 = difference(p3, p2);

	const Vector4 outPosition = d10.position * a + d21.position * b;
	const Vector4 outOrientation = d10.orientation * a + d21.orientation * b;
	const Vector4 inPosition = d21.position * c + d32.position * d;
	const Vector4 inOrientation = d21.orientation * c + d32.orientation * d;

	const float u2 = u * u;
	const float u3 = u2 * u;
	// Hermite weights: at u = 0 only h1 is 1 and at u = 1 only h2 is, so the curve passes through
	// both keys.
	const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
	const float h2 = -2.0f * u3 + 3.0f * u2;
	const float h3 = u3 - 2.0f * u2 + u;
	const float h4 = u3 - u2;

	Frame frame;
	frame.position = p1.position * h1 + p2.position * h2 + outPosition * h3 + inPosition * h4;
	// Angles are blended as plain numbers, without taking the shorter way round: keys at 3 and -3
	// radians turn back through 0.
	frame.orientation = p1.orientation * h1 + p2.orientation * h2 + outOrientation * h3 + inOrientation * h4;
	frame.position.w = 1.0f;
	frame.orientation.w = 0.0f;
	return frame;
}

float TransformPath::wrapTime(float time, float start, float end)
{
	// Whole periods are counted rather than stepped one by one: a long-running clock would
	// otherwise loop for ages, and forever once one period no longer changes the float. An empty
	// or reversed range, or a time that is not finite, has no period to wrap by.
	const double period = double(end) - double(start);
	if (!(period > 0.0) || !std::isfinite(time))
		return start;

	double t = time;
	// Counts the fewest whole periods that reach the range. For 0 to 10, time 25 takes ceil(15 /
	// 10) = 2 periods off and gives 5, while 20 gives 10: the end itself is not wrapped to the
	// start.
	if (t < start)
		t += std::ceil((double(start) - t) / period) * period;
	else if (t > end)
		t -= std::ceil((t - double(end)) / period) * period;

	// Rounding can land just outside the range; the check on period guarantees start < end, as
	// clamp requires.
	return std::clamp(float(t), start, end);
}

bool TransformPath::serialize(ISerializer& serializer)
{
	return serializer >> AlignedArrayMember<Key>(L"keys", m_keys);
}

}
