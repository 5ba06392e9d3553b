#include "Render/Shader/Texture.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Texture", 0, Texture, ImmutableNode)

Texture::Texture()
:	ImmutableNode(nullptr, OutputPins)
{
}

Texture::Texture(const Guid& external)
:	ImmutableNode(nullptr, OutputPins)
,	m_external(external)
{
}

bool Texture::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<Guid>(L"external", m_external);
	return true;
}

}
