/*
 * Streams one level's record in a fixed order with the GUID last, so a failure in an earlier
 * member leaves the GUID as it was.
 */
#include "Core/Serialization/ISerializer.h"
#include "Shared/Data/LevelInfo.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LevelInfo", 2, LevelInfo, ISerializable)

bool LevelInfo::serialize(ISerializer& s)
{
	if (!(s >> Member<std::wstring>(L"name", m_name)))
		return false;
	if (!(s >> Member<std::wstring>(L"hint", m_hint)))
		return false;
	if (!(s >> Member<bool>(L"twoDmode", m_twoDmode)))
		return false;
	return s >> Member<Guid>(L"guid", m_guid);
}

}
