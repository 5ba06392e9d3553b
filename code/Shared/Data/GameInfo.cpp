/*
 * Streams the game description in one fixed order: groups, themes, achievements and unlockables,
 * then the sounds, then the tuning values. The data's version decides whether an old music block
 * is taken in between sounds and tuning values. The first failure ends the call, so a false result
 * can leave the object partly filled.
 */
#include "Core/Serialization/RefArrayMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Resource/Member.h"
#include "Shared/Data/AchivementInfo.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/MusicResources.h"
#include "Sound/Sound.h"

namespace game
{

using namespace korvane;

// Version 33 lies above the limit of 32 tested in serialize, so data of the current version has no
// music block.
KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.GameInfo", 33, GameInfo, ISerializable)

GameInfo::GameInfo() = default;

// Defined here, where LevelGroup and AchivementInfo are complete types; the header only declares
// them forward, and destroying the reference arrays may need the full types.
GameInfo::~GameInfo() = default;

bool GameInfo::serialize(ISerializer& s)
{
	if (!(s >> RefArrayMember<LevelGroup>(L"levelGroups", m_levelGroups)))
		return false;
	// Themes and unlockables are held by value and go through ValueObjectMember, unlike the groups
	// and achievements, which are held by reference.
	if (!(s >> VectorMember<Theme, ValueObjectMember<Theme>>(L"Themes", m_themes)))
		return false;
	if (!(s >> RefArrayMember<AchivementInfo>(L"AchivementInfo", m_achivementInfo)))
		return false;
	if (!(s >> VectorMember<Unlockable, ValueObjectMember<Unlockable>>(L"Unlockables", m_unlockables)))
		return false;

	// The rows' order is the order in which the sounds are streamed. Each row points at the member
	// itself, so the loop works on this object and not on copies.
	const struct
	{
		const wchar_t* name;
		resource::ResourceRef<sound::Sound>* sound;
	}
	sounds[] =
	{
		{ L"loadingSound", &m_loadingSound },
		{ L"menuSoundBack", &m_menuSoundBack },
		{ L"menuSoundEnter", &m_menuSoundEnter },
		{ L"menuSoundSelect", &m_menuSoundSelect },
		{ L"menuSoundChange", &m_menuSoundChange },
		{ L"menuSoundConfirm", &m_menuSoundConfirm },
		{ L"menuSoundTest", &m_menuSoundTest },
		{ L"menuSoundFailLocked", &m_menuSoundFailLocked },
		{ L"frontendMusicBegin", &m_frontendMusicBegin },
		{ L"frontendMusicMenu", &m_frontendMusicMenu },
		{ L"menuSoundCameraOff", &m_menuSoundCameraOff },
		{ L"menuSoundCameraOn", &m_menuSoundCameraOn }
	};
	for (const auto& sound : sounds)
	{
		if (!(s >> resource::Member<sound::Sound>(sound.name, *sound.sound)))
			return false;
	}

	// The music moved to the level groups in version 32.
	if (s.getVersion() < 32)
	{
		// The block is read into a local that is then dropped, because the values after it must
		// still be found in their place in old data.
		MusicResources musicResources;
		if (!(s >> MusicResourcesMember(L"musicResources", musicResources)))
			return false;
	}

	if (!(s >> Member<float>(L"LockedTurnDuration", m_lockedTurnDuration)))
		return false;
	if (!(s >> Member<bool>(L"BeginPixelated", m_beginPixelated)))
		return false;
	if (!(s >> Member<float>(L"PixelateDistance", m_pixelateDistance)))
		return false;
	if (!(s >> Member<bool>(L"PixelateSky", m_pixelateSky)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraPositionTilt", m_playerCameraPositionTilt)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraViewTilt", m_playerCameraViewTilt)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraDistance3D", m_playerCameraDistance3D)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraDistance2D", m_playerCameraDistance2D)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraDistance2_5D", m_playerCameraDistance2_5D)))
		return false;
	if (!(s >> Member<float>(L"PlayerCameraSpringTension", m_playerCameraSpringTension)))
		return false;
	if (!(s >> Member<float>(L"DefaultMusicVolume", m_defaultMusicVolume)))
		return false;
	if (!(s >> Member<float>(L"DefaultAmbientVolume", m_defaultAmbientVolume)))
		return false;
	if (!(s >> Member<float>(L"DefaultSoundFxVolume", m_defaultSoundFxVolume)))
		return false;
	if (!(s >> Member<float>(L"BallStartHeight", m_ballStartHeight)))
		return false;
	// Reached only when everything before it succeeded, so this result stands for the whole call.
	return s >> Member<float>(L"GameStartDelay", m_gameStartDelay);
}

}
