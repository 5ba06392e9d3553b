#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RangeMember.h"

namespace korvane
{

RangeMember::RangeMember(const wchar_t* name, float& lower, float& upper)
:	CompositeMember(name, true)
,	m_lower(&lower)
,	m_upper(&upper)
{
}

bool RangeMember::serialize(ISerializer& serializer) const
{
	// Both are always passed, so the text forms see the whole range even when one fails.
	const bool lower = serializer >> Member<float>(L"min", *m_lower);
	const bool upper = serializer >> Member<float>(L"max", *m_upper);
	return lower && upper;
}

}
