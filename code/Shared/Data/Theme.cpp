/*
 * Serializes a theme member by member and stops at the first failure, so a failed read can leave
 * the earlier members changed and the later ones as they were.
 */
#include "Core/Serialization/ISerializer.h"
#include "Resource/Member.h"
#include "Shared/Data/Theme.h"
#include "Shared/Level/VoxaSet.h"
#include "Sound/Sound.h"

namespace game
{

using namespace korvane;

bool Theme::serialize(ISerializer& s)
{
	if (!(s >> resource::Member<VoxaSet>(L"voxaSet", m_voxaSet)))
		return false;
	if (!(s >> Member<Guid>(L"sceneGuid", m_sceneGuid)))
		return false;
	// A theme has no version of its own: the game description's tells.
	if (s.getVersion() >= 30)
	{
		// For older descriptions m_alternativeSceneGuid keeps the value it had.
		if (!(s >> Member<Guid>(L"alternativeSceneGuid", m_alternativeSceneGuid)))
			return false;
	}
	if (!(s >> resource::Member<sound::Sound>(L"ambientSound", m_ambientSound)))
		return false;
	return s >> Member<float>(L"DefaultAmbientVolume", m_defaultAmbientVolume);
}

}
