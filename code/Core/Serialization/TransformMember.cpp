/*
 * Splits a transform into translation and rotation for the serializer and, on reading, builds a
 * new one from both.
 */
#include "Core/Math/Transform.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TransformMember.h"

namespace korvane
{

TransformMember::TransformMember(const wchar_t* name, Transform& value)
:	CompositeMember(name, true)
,	m_value(&value)
{
}

bool TransformMember::serialize(ISerializer& serializer) const
{
	// The locals start from the current transform, so writing has its values and reading has
	// defined ones to fill.
	Vector4 translation = m_value->getTranslation();
	Quaternion rotation = m_value->getRotation();
	const bool translationDone = serializer >> Member<Vector4>(L"translation", translation);
	const bool rotationDone = serializer >> Member<Quaternion>(L"rotation", rotation);
	if (serializer.getDirection() == Direction::Read)
		*m_value = Transform(translation, rotation);
	return translationDone && rotationDone;
}

}
