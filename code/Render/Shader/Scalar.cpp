#include "Render/Shader/Scalar.h"

#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Scalar", 0, Scalar, ImmutableNode)

Scalar::Scalar()
:	ImmutableNode(nullptr, OutputPins)
{
}

std::wstring Scalar::getInformation() const
{
	return toString(m_value);
}

bool Scalar::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<float>(L"value", m_value);
	return true;
}

}
