/*
 * Implements a node without inputs whose output is a constant held in the node. The constant comes
 * from the constructor or from serialize.
 */
#include "Render/Shader/Vector.h"

#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Vector", 0, Vector, ImmutableNode)

Vector::Vector()
:	ImmutableNode(nullptr, OutputPins)
{
}

Vector::Vector(const Vector4& value)
:	ImmutableNode(nullptr, OutputPins)
,	m_value(value)
{
}

std::wstring Vector::getInformation() const
{
	// Lists the components in the order x, y, z, w, separated by a comma and a space.
	return toString(m_value.x) + L", " + toString(m_value.y) + L", " + toString(m_value.z) + L", " + toString(m_value.w);
}

bool Vector::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<Vector4>(L"value", m_value);
	// True even when the value could not be read, since only a base class failure counts.
	return true;
}

}
