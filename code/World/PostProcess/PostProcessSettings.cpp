/*
 * Stores and restores a whole chain: the range flag, then the definitions, then the steps. Reading
 * stops at the first member that fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/RefArrayMember.h"
#include "World/PostProcess/PostProcessSettings.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.world.PostProcessSettings", 1, PostProcessSettings, ISerializable)

PostProcessSettings::PostProcessSettings(const RefArray<PostProcessDefine>& definitions, const RefArray<PostProcessStep>& steps, bool requireHighRange)
:	m_requireHighRange(requireHighRange)
,	m_definitions(definitions)
,	m_steps(steps)
{
}

bool PostProcessSettings::serialize(ISerializer& serializer)
{
	// Version 0 data has no such member, so the flag keeps its value, which is false in a
	// default-constructed object.
	if (serializer.getVersion() >= 1)
	{
		if (!(serializer >> Member<bool>(L"requireHighRange", m_requireHighRange)))
			return false;
	}
	return serializer >> RefArrayMember<PostProcessDefine>(L"definitions", m_definitions) &&
		serializer >> RefArrayMember<PostProcessStep>(L"steps", m_steps);
}

}
