#pragma once

#include <cstdint>
#include "Animation/Pose.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

/*! A clip: key poses in ascending time, evaluated at any time by a Catmull-Rom spline through the
 * keys, looping over the span from the first key to the last. Reading refuses a clip of two or
 * more keys whose span is not positive, since such a clip has no period to loop by.
 */
class Animation : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	struct KeyPose
	{
		float at = 0.0f;
		Pose pose;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	int32_t getKeyPoseCount() const { return int32_t(m_keyPoses.size()); }

	const KeyPose& getKeyPose(int32_t index) const { return m_keyPoses[uint32_t(index)]; }

	//! Appends a key; keys must come in ascending time.
	void addKeyPose(float at, const Pose& pose);

	/*! The clip's pose at the time into outPose: untouched without keys, the key's pose for one
	 * key, else the spline with the time wrapped into the keys' span. Always true.
	 */
	bool getPose(float time, Pose& outPose) const;

	//! The spline through the keys (two or more) with an end time (not positive: the last key's) and a tension.
	void evaluateSpline(float time, float end, float tension, Pose& outPose) const;

private:
	AlignedArray<KeyPose> m_keyPoses;
};

}
