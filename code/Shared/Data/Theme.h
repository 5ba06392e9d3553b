#pragma once

#include "Core/Guid.h"
#include "Resource/ResourceRef.h"

namespace korvane
{
class ISerializer;
}

namespace korvane::sound
{
class Sound;
}

namespace game
{

class VoxaSet;

/*! One visual theme of the game description: the block set, scenes and ambient sound of the
 * levels shown in it.
 */
class Theme
{
public:
	//! Reads "alternativeSceneGuid" only when the enclosing description is of version 30 or later.
	bool serialize(korvane::ISerializer& s);

	korvane::resource::ResourceRef<VoxaSet> m_voxaSet;
	korvane::Guid m_sceneGuid;
	korvane::Guid m_alternativeSceneGuid;
	korvane::resource::ResourceRef<korvane::sound::Sound> m_ambientSound;
	float m_defaultAmbientVolume = 1.0f;
};

}
