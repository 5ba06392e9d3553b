/*
 * Streams one achievement record through a serializer in a fixed order; the first member that
 * fails ends the call with false, and the members after it keep the values they had.
 */
#include "Core/Serialization/ISerializer.h"
#include "Shared/Data/AchivementInfo.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.AchivementInfo", 0, AchivementInfo, ISerializable)

bool AchivementInfo::serialize(ISerializer& s)
{
	if (!(s >> Member<std::wstring>(L"IdName", m_idName)))
		return false;
	if (!(s >> Member<std::wstring>(L"displayName", m_displayName)))
		return false;
	if (!(s >> Member<std::wstring>(L"description", m_description)))
		return false;
	if (!(s >> Member<uint32_t>(L"scoreRating", m_scoreRating)))
		return false;
	return s >> Member<bool>(L"hidden", m_hidden);
}

}
