#pragma once

#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane
{

/*! Key frames in time order, evaluated at any time by a tension-continuity-bias
 * (Kochanek-Bartels) spline, either held at the first and last key or looping. Places
 * cameras and entities on scripted tracks.
 */
class TransformPath : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	struct Frame
	{
		Vector4 position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);

		//! Radians: x about the Y axis, y about the X axis, z about the Z axis; w unused.
		Vector4 orientation = Vector4(0.0f, 0.0f, 0.0f, 0.0f);

		//! Translation from the position; rotation about Y, then X, then Z composed as Ry·Rx·Rz.
		Transform transform() const;

		bool serialize(ISerializer& serializer);
	};

	struct Key
	{
		float T = 0.0f;

		//! Tension, continuity and bias in x, y and z; w unused.
		Vector4 tcb = Vector4(0.0f, 0.0f, 0.0f, 0.0f);

		Frame value;

		bool serialize(ISerializer& serializer);
	};

	TransformPath() = default;

	TransformPath(const TransformPath& path) = default;

	/*! Adds a key with zero tension, continuity and bias in time order. A time equal to that of
	 * a key between the first and the last adds nothing.
	 */
	void insert(float time, const Frame& frame);

	/*! The frame at the time. Without looping the time is held to the keys' range. Looping wraps
	 * the time into [first key, end] (end <= 0: the last key) and runs from the last key back to
	 * the first between the last key's time and the end.
	 */
	Frame evaluate(float time, float end, bool loop) const;

	//! The time brought into [start, end] by whole periods of end - start.
	static float wrapTime(float time, float start, float end);

	const AlignedArray<Key>& getKeys() const { return m_keys; }

	bool serialize(ISerializer& serializer) override;

private:
	AlignedArray<Key> m_keys;
};

}
