/*
 * Serializes a shader resource as nested members: switch bits, techniques and texture GUIDs at the
 * top, combinations inside a technique, and a program object inside a combination. The same
 * serialize methods serve reading and writing. Each gathers the outcome of its members and lets
 * result decide what to report for the direction in use.
 */
#include "Render/Resource/ShaderResource.h"

#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::render
{
namespace
{

// Reading goes on past a member that fails, keeping what was read, and succeeds; writing
// reports a member it could not write.
bool result(ISerializer& serializer, bool written)
{
	return serializer.getDirection() == Direction::Read || written;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.ShaderResource", 0, ShaderResource, ISerializable)

bool ShaderResource::Combination::serialize(ISerializer& serializer)
{
	bool ok = serializer >> Member<uint32_t>(L"parameterValue", parameterValue);
	// The &= operator does not short-circuit, so this member is handled even when the one before
	// it failed; && would skip the rest after the first failure.
	ok &= serializer >> ObjectRefMember<ISerializable>(L"program", program);
	return result(serializer, ok);
}

bool ShaderResource::Technique::serialize(ISerializer& serializer)
{
	bool ok = serializer >> Member<std::wstring>(L"name", name);
	ok &= serializer >> Member<uint32_t>(L"parameterMask", parameterMask);
	ok &= serializer >> VectorMember<Combination, ValueObjectMember<Combination>>(L"combinations", combinations);
	return result(serializer, ok);
}

bool ShaderResource::serialize(ISerializer& serializer)
{
	bool ok = serializer >> MapMember<std::wstring, uint32_t>(L"parameterBits", m_parameterBits);
	ok &= serializer >> VectorMember<Technique, ValueObjectMember<Technique>>(L"techniques", m_techniques);
	ok &= serializer >> VectorMember<Guid>(L"textures", m_textures);
	return result(serializer, ok);
}

}
