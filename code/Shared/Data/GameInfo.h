#pragma once

#include <vector>
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Resource/ResourceRef.h"
#include "Shared/Data/Theme.h"
#include "Shared/Data/Unlockable.h"

namespace korvane::sound
{
class Sound;
}

namespace game
{

class AchivementInfo;
class LevelGroup;

/*! The game description proper: level groups, themes, achievements, unlockables, the front
 * end's sounds and the tuning values of camera, pixelation and ball. Authored content; the game
 * only reads it.
 */
class GameInfo : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	GameInfo();

	~GameInfo() override;

	/*! Versions below 30 store themes without "alternativeSceneGuid"; versions below 32 store
	 * "musicResources" after the sounds, which is read and dropped.
	 */
	bool serialize(korvane::ISerializer& s) override;

	korvane::RefArray<LevelGroup> m_levelGroups;
	std::vector<Theme> m_themes;
	korvane::RefArray<AchivementInfo> m_achivementInfo;
	std::vector<Unlockable> m_unlockables;

	korvane::resource::ResourceRef<korvane::sound::Sound> m_loadingSound;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundBack;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundEnter;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundSelect;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundChange;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundConfirm;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundTest;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundFailLocked;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_frontendMusicBegin;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_frontendMusicMenu;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundCameraOff;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_menuSoundCameraOn;

	float m_lockedTurnDuration = 0.45f;
	bool m_beginPixelated = true;
	float m_pixelateDistance = 1.0f;
	bool m_pixelateSky = false;
	float m_playerCameraPositionTilt = 30.0f;
	float m_playerCameraViewTilt = 15.0f;
	float m_playerCameraDistance3D = 3.0f;
	float m_playerCameraDistance2D = 4.0f;
	float m_playerCameraDistance2_5D = 4.0f;
	float m_playerCameraSpringTension = 6.0f;
	float m_defaultMusicVolume = 1.0f;
	float m_defaultAmbientVolume = 1.0f;
	float m_defaultSoundFxVolume = 1.0f;
	float m_ballStartHeight = 1.0f;
	float m_gameStartDelay = 1.0f;
};

}
