#pragma once

#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector4.h"

namespace korvane
{

/*! A rigid placement: rotation, then translation. The translation is kept with w = 0
 * and the rotation is expected to be of unit length.
 */
class alignas(16) Transform
{
public:
	// The identity.
	Transform() = default;

	// The translation's w is cleared.
	Transform(const Vector4& translation, const Quaternion& rotation)
	:	m_translation(translation.asDirection())
	,	m_rotation(rotation)
	{
	}

	static const Transform& identity();

	const Vector4& getTranslation() const { return m_translation; }

	const Quaternion& getRotation() const { return m_rotation; }

	// The rotation alone applied to v (w of v kept).
	Vector4 rotate(const Vector4& v) const { return m_rotation.rotate(v); }

	// Conjugate rotation and translation −rotate(conjugate, translation).
	Transform inverse() const
	{
		const Quaternion r = m_rotation.conjugate();
		return Transform(-r.rotate(m_translation), r);
	}

	// Rows 0 to 2 the rotation, row 3 the translation with w = 1 (for row vectors).
	Matrix44 toMatrix44() const
	{
		Matrix44 m = m_rotation.toMatrix44();
		m.setRow(3, m_translation.asPoint());
		return m;
	}

private:
	Vector4 m_translation;
	Quaternion m_rotation;
};

inline const Transform& Transform::identity()
{
	static const Transform s_identity;
	return s_identity;
}

// Composition: b is applied first, then a.
inline Transform operator*(const Transform& a, const Transform& b)
{
	return Transform(
		a.getTranslation() + a.rotate(b.getTranslation()),
		a.getRotation() * b.getRotation()
	);
}

// Rotates v, then adds the translation scaled by v.w: a point (w = 1) is moved, a direction (w = 0) only turned.
inline Vector4 operator*(const Transform& t, const Vector4& v)
{
	return t.rotate(v) + t.getTranslation() * SimdScalar(v.w);
}

inline bool operator==(const Transform& a, const Transform& b)
{
	return a.getTranslation() == b.getTranslation() && a.getRotation() == b.getRotation();
}

inline bool operator!=(const Transform& a, const Transform& b) { return !(a == b); }

}
