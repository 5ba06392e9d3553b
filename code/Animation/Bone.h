#pragma once

#include <cstdint>
#include <string>
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

/*! One bone of a skeleton: a frame placed at the end of its parent bone, extending `length` along
 * its own +Z, with a thickness and, optionally, joint limits for rag dolls and inverse kinematics.
 */
class Bone : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const std::wstring& getName() const { return m_name; }
	void setName(const std::wstring& name) { m_name = name; }

	//! Index of the parent bone in the skeleton; negative for a root.
	int32_t getParent() const { return m_parent; }
	void setParent(int32_t parent) { m_parent = parent; }

	const Vector4& getPosition() const { return m_position; }
	void setPosition(const Vector4& position) { m_position = position; }

	const Quaternion& getOrientation() const { return m_orientation; }
	void setOrientation(const Quaternion& orientation) { m_orientation = orientation; }

	const SimdScalar& getLength() const { return m_length; }
	void setLength(const SimdScalar& length) { m_length = length; }

	const SimdScalar& getRadius() const { return m_radius; }
	void setRadius(const SimdScalar& radius) { m_radius = radius; }

	bool getEnableLimits() const { return m_enableLimits; }
	void setEnableLimits(bool enableLimits) { m_enableLimits = enableLimits; }

	float getTwistLimit() const { return m_twistLimit; }
	void setTwistLimit(float twistLimit) { m_twistLimit = twistLimit; }

	const Vector2& getConeLimit() const { return m_coneLimit; }
	void setConeLimit(const Vector2& coneLimit) { m_coneLimit = coneLimit; }

private:
	std::wstring m_name;
	int32_t m_parent = -1;
	Vector4 m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Quaternion m_orientation;
	SimdScalar m_length = SimdScalar(1.0f);
	SimdScalar m_radius = SimdScalar(0.0f);
	bool m_enableLimits = false;
	float m_twistLimit = 0.0f;
	Vector2 m_coneLimit;
};

}
