#include <cmath>
#include "Physics/Bullet/ConeTwistJointBullet.h"
#include "Physics/Desc/ConeTwistJointDesc.h"
#include "Physics/DynamicBody.h"

namespace korvane::physics
{
namespace
{

const Vector4 Axes[3] = { Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f) };

constexpr float CorrectionFactor = 0.1f;

//! Zero for a zero-length vector, so a degenerate axis gives no impulse instead of NaN.
Vector4 normalized3(const Vector4& v)
{
	const float length = length3(v);
	return length > 0.0f ? Vector4(v.x / length, v.y / length, v.z / length, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

Vector4 toLocalPoint(const Transform& t, const Vector4& p)
{
	return t.getRotation().conjugate().rotate((p - t.getTranslation()).asDirection()).asPoint();
}

Vector4 toLocalDirection(const Transform& t, const Vector4& d)
{
	return t.getRotation().conjugate().rotate(d.asDirection());
}

Vector4 toWorldPoint(const Transform& t, const Vector4& p)
{
	return (t.rotate(p.asDirection()) + t.getTranslation()).asPoint();
}

Vector4 mul(const Matrix33& m, const Vector4& v)
{
	return Vector4(
		m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
		m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
		m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z,
		0.0f
	);
}

//! 1 / denominator, or 0 when there is nothing to move (the impulse then vanishes).
float inverseOrZero(float denominator)
{
	return (denominator > 0.0f && std::isfinite(denominator)) ? 1.0f / denominator : 0.0f;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.ConeTwistJointBullet", ConeTwistJointBullet, ConeTwistJoint)

ConeTwistJointBullet::ConeTwistJointBullet(IWorldCallback* callback, JointSolverConstraint* constraint, const Transform& transform,
	Body* body1, Body* body2, const ConeTwistJointDesc* desc)
	: JointBullet<ConeTwistJoint, JointSolverConstraint>(callback, constraint, body1, body2)
	, m_desc(desc)
{
	const Vector4 a = transform * desc->getAnchor().asPoint();
	const Vector4 c = transform.rotate(desc->getConeAxis().asDirection());
	const Vector4 t = transform.rotate(desc->getTwistAxis().asDirection());

	const Transform t1 = body1->getTransform();
	m_anchor1 = toLocalPoint(t1, a);
	m_coneAxis1 = normalized3(toLocalDirection(t1, c));
	m_twistAxis1 = normalized3(toLocalDirection(t1, t));

	if (body2)
	{
		const Transform t2 = body2->getTransform();
		m_anchor2 = toLocalPoint(t2, a);
		m_coneAxis2 = normalized3(toLocalDirection(t2, c));
		m_twistAxis2 = normalized3(toLocalDirection(t2, t));
	}
	else
	{
		m_anchor2 = a;
		m_coneAxis2 = c;
		m_twistAxis2 = t;
	}

	m_dynamicBody1 = checkedCast<DynamicBody>(body1);
	m_dynamicBody2 = checkedCast<DynamicBody>(body2);
}

Transform ConeTwistJointBullet::getTransform2() const
{
	return m_body2 ? m_body2->getTransform() : Transform();
}

void ConeTwistJointBullet::prepare()
{
	if (!m_body1)
		return;
	const Transform t1 = m_body1->getTransform();
	const Transform t2 = getTransform2();

	const Vector4 a1 = toWorldPoint(t1, m_anchor1);
	const Vector4 a2 = toWorldPoint(t2, m_anchor2);
	const Vector4 r1 = (a1 - t1.getTranslation()).asDirection();
	const Vector4 r2 = (a2 - t2.getTranslation()).asDirection();
	const Vector4 tw1 = normalized3(t1.rotate(m_twistAxis1));
	const Vector4 tw2 = normalized3(t2.rotate(m_twistAxis2));

	float m1 = 0.0f, m2 = 0.0f;
	Matrix33 i1(0, 0, 0, 0, 0, 0, 0, 0, 0);
	Matrix33 i2(0, 0, 0, 0, 0, 0, 0, 0, 0);
	if (m_dynamicBody1)
	{
		m1 = m_dynamicBody1->getInverseMass();
		i1 = m_dynamicBody1->getInertiaTensorInverseWorld();
	}
	if (m_dynamicBody2)
	{
		m2 = m_dynamicBody2->getInverseMass();
		i2 = m_dynamicBody2->getInertiaTensorInverseWorld();
	}

	// The lever arm's cross product is taken into each body's own frame but weighted with the
	// diagonal of the world inverse inertia, as the joint has always done.
	for (int n = 0; n < 3; ++n)
	{
		float denominator = m1 + m2;
		if (m_dynamicBody1)
		{
			const Vector4 l = toLocalDirection(t1, cross(r1, Axes[n]));
			denominator += l.x * l.x * i1(0, 0) + l.y * l.y * i1(1, 1) + l.z * l.z * i1(2, 2);
		}
		if (m_dynamicBody2)
		{
			const Vector4 l = toLocalDirection(t2, cross(r2, Axes[n]));
			denominator += l.x * l.x * i2(0, 0) + l.y * l.y * i2(1, 1) + l.z * l.z * i2(2, 2);
		}
		m_linearEffectiveMass[n] = inverseOrZero(denominator);
	}

	m_coneAngle = m_desc->getConeAngle1();

	const Vector4 swing = cross(tw1, tw2);
	m_swingAxis = length3(swing) > 0.000001f ? normalized3(swing) : Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	m_swingEffectiveMass = inverseOrZero(dot3(m_swingAxis, mul(i1, m_swingAxis)) + dot3(m_swingAxis, mul(i2, m_swingAxis)));

	m_twistAxis = tw2;
	m_twistEffectiveMass = inverseOrZero(dot3(tw2, mul(i1, tw2)) + dot3(tw2, mul(i2, tw2)));
}

Vector4 ConeTwistJointBullet::relativeAngularVelocity() const
{
	const Vector4 rot1 = m_dynamicBody1 ? m_constraint->getAngularVelocity(0) : Vector4::zero();
	const Vector4 rot2 = m_dynamicBody2 ? m_constraint->getAngularVelocity(1) : Vector4::zero();
	return rot2 - rot1;
}

void ConeTwistJointBullet::solve(float timeStep)
{
	if (!m_body1 || !m_constraint || !(timeStep > 0.0f))
		return;
	const Transform t1 = m_body1->getTransform();
	const Transform t2 = getTransform2();

	const Vector4 a1 = toWorldPoint(t1, m_anchor1);
	const Vector4 a2 = toWorldPoint(t2, m_anchor2);
	const Vector4 c1 = normalized3(t1.rotate(m_coneAxis1));
	const Vector4 c2 = normalized3(t2.rotate(m_coneAxis2));
	const Vector4 tw1 = normalized3(t1.rotate(m_twistAxis1));
	const Vector4 tw2 = normalized3(t2.rotate(m_twistAxis2));

	// The three point impulses are computed from the velocities the call started with.
	const Vector4 lin1 = m_dynamicBody1 ? m_constraint->getVelocityAt(0, a1) : Vector4::zero();
	const Vector4 lin2 = m_dynamicBody2 ? m_constraint->getVelocityAt(1, a2) : Vector4::zero();

	// Point constraint, one world axis at a time.
	for (int n = 0; n < 3; ++n)
	{
		const Vector4& axis = Axes[n];
		const float lambda = m_linearEffectiveMass[n] * (CorrectionFactor * dot3(a2 - a1, axis) / timeStep + dot3(lin2 - lin1, axis));
		if (lambda == 0.0f)
			continue;
		if (m_dynamicBody1)
			m_constraint->applyImpulse(0, a1, axis * SimdScalar(lambda));
		if (m_dynamicBody2)
			m_constraint->applyImpulse(1, a2, axis * SimdScalar(-lambda));
	}

	// Swing: the angle between the twist axes beyond half the cone angle. A zero-length twist axis
	// has no angle to limit. The angular velocity is read again after every part that gave an
	// impulse: a limit that answered the velocities from before the point impulses would correct
	// what those impulses had already changed, and a link driven into its limit blows up.
	const float d = dot3(tw1, tw2);
	if (std::fabs(d) <= 0.9999999f && length3(tw1) > 0.0f && length3(tw2) > 0.0f && std::isfinite(m_coneAngle))
	{
		const float excess = std::acos(d) - m_coneAngle * 0.5f;
		if (excess > 0.0f && m_swingEffectiveMass > 0.0f)
		{
			const Vector4& s = m_swingAxis;
			const float lambda = m_swingEffectiveMass * (dot3(relativeAngularVelocity(), s) + CorrectionFactor * excess / timeStep);
			if (m_dynamicBody1)
				m_constraint->applyAngularImpulse(0, s * SimdScalar(lambda));
			if (m_dynamicBody2)
				m_constraint->applyAngularImpulse(1, s * SimdScalar(-lambda));
		}
	}

	// Twist: body2's cone axis carried onto body1's twist axis by the shortest arc, then measured
	// about it against body1's cone axis.
	if (m_twistEffectiveMass <= 0.0f)
		return;
	Quaternion u;
	const float e = dot3(tw2, tw1);
	if (e >= -0.999999f)
	{
		const float h = std::sqrt((e + 1.0f) * 2.0f);
		const Vector4 v = cross(tw2, tw1) / SimdScalar(h);
		u = Quaternion(v.x, v.y, v.z, h * 0.5f);
	}
	const Vector4 reference = cross(tw1, c1);
	if (length3(reference) <= 0.0f || length3(c1) <= 0.0f || length3(c2) <= 0.0f)
		return;
	const Vector4 c2r = u.rotate(c2);
	const float x = dot3(c1, c2r);
	const float y = dot3(normalized3(reference), c2r);
	const float twist = std::atan2(y, x);
	// The description may have been changed since the joint was made: a limit that is not a number
	// limits nothing.
	const float twistAngle = m_desc->getTwistAngle();
	if (!std::isfinite(twistAngle))
		return;
	const float excess = std::fabs(twist) - twistAngle * 0.5f;
	if (excess <= 0.0f)
		return;
	const float signedExcess = twist < 0.0f ? -excess : excess;
	const Vector4& t = m_twistAxis;
	const float lambda = m_twistEffectiveMass * (dot3(relativeAngularVelocity(), t) + CorrectionFactor * signedExcess / timeStep);
	if (m_dynamicBody1)
		m_constraint->applyAngularImpulse(0, t * SimdScalar(lambda));
	if (m_dynamicBody2)
		m_constraint->applyAngularImpulse(1, t * SimdScalar(-lambda));
}

}
