/*
 * Passes a script's members through a serializer, dependencies before text, and gives up at the
 * first that fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/VectorMember.h"
#include "Script/Script.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.script.Script", 1, Script, ISerializable)

Script::Script(const std::wstring& text, const std::vector<Guid>& dependencies)
	: m_dependencies(dependencies)
	, m_text(text)
{
}

bool Script::serialize(ISerializer& serializer)
{
	// Version 0 data holds no dependencies; the list stays as it was.
	if (serializer.getVersion() >= 1)
	{
		if (!(serializer >> VectorMember<Guid>(L"dependencies", m_dependencies)))
			return false;
	}
	return serializer >> Member<std::wstring>(L"text", m_text);
}

}
