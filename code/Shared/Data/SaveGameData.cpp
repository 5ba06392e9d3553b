/*
 * Streams progress and preferences as one flat sequence; a failure midway leaves the earlier
 * members already changed. DynamicGameData later extends result arrays shorter than the
 * description's level list.
 */
#include "Core/Serialization/VectorMember.h"
#include "Shared/Data/SaveGameData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.SaveGameData", 5, SaveGameData, ISerializable)

bool SaveGameData::serialize(ISerializer& s)
{
	// Returning true makes old data count as loaded: a new object then keeps empty result arrays
	// and its default preferences.
	if (s.getVersion() < 5)
		return true;
	if (!(s >> Member<int32_t>(L"CurrentTheme", m_currentTheme)))
		return false;
	if (!(s >> Member<int32_t>(L"CurrentGroup", m_currentGroup)))
		return false;
	if (!(s >> Member<int32_t>(L"CurrentLevel", m_currentLevel)))
		return false;
	if (!(s >> Member<float>(L"AmbientVolume", m_ambientVolume)))
		return false;
	if (!(s >> Member<float>(L"SoundFxVolume", m_soundFxVolume)))
		return false;
	if (!(s >> Member<float>(L"MusicVolume", m_musicVolume)))
		return false;
	if (!(s >> Member<bool>(L"RumbleEnabled", m_rumbleEnabled)))
		return false;
	if (!(s >> VectorMember<int32_t>(L"Score", m_score)))
		return false;
	return s >> VectorMember<int32_t>(L"PixelatedBlocks", m_pixelatedBlocks);
}

}
