/*
 * Holds an entity's placement at two moments and blends between them for drawing. In each step
 * update has to run before setTransform, since it saves the current transform as the previous one;
 * run afterwards, it would make both equal and the step's movement would jump instead of being
 * interpolated.
 */
#include <cmath>
#include "Mesh/MeshEntity.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.MeshEntity", MeshEntity, world::SpatialEntity)

MeshEntity::MeshEntity(const Transform& transform)
:	m_transform(transform)
,	m_transformPrevious(transform)
{
}

void MeshEntity::update(const world::EntityUpdate*)
{
	m_transformPrevious = m_transform;
}

void MeshEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
	if (m_first)
		m_transformPrevious = transform;
}

bool MeshEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Transform MeshEntity::getInterpolatedTransform(float interval) const
{
	const Vector4 translation =
		m_transformPrevious.getTranslation() * SimdScalar(1.0f - interval) + m_transform.getTranslation() * SimdScalar(interval);

	Quaternion q0 = m_transformPrevious.getRotation();
	const Quaternion& q1 = m_transform.getRotation();
	float c = q1.x * q0.x + q1.y * q0.y + q1.z * q0.z + q1.w * q0.w;
	// The short arc: q and −q are the same rotation.
	if (c < 0.0f)
	{
		c = -c;
		q0 = Quaternion(-q0.x, -q0.y, -q0.z, -q0.w);
	}

	float w0 = 1.0f - interval;
	float w1 = interval;
	// Slerp weights are used only from about 18 degrees between the quaternions (c of 0.95 or
	// less). Nearer than that, sinTheta approaches zero and the division becomes unstable, so the
	// linear weights stay.
	if (1.0f - c >= 0.05f)
	{
		const float theta = std::acos(c);
		const float sinTheta = std::sin(theta);
		w0 = std::sin((1.0f - interval) * theta) / sinTheta;
		w1 = std::sin(interval * theta) / sinTheta;
	}

	const Quaternion rotation(w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w);
	return Transform(translation.asDirection(), rotation);
}

}
