#pragma once

#include <utility>
#include <vector>
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Resource/Member.h"
#include "Resource/ResourceRef.h"
#include "Sound/Sound.h"

namespace game
{

//! A pair of sounds of a level group's music, stored as "first" and "second".
using MusicResource = std::pair<korvane::resource::ResourceRef<korvane::sound::Sound>, korvane::resource::ResourceRef<korvane::sound::Sound>>;

using MusicResources = std::vector<MusicResource>;

//! The array member "musicResources" of the game description's older versions and of the level groups.
using MusicResourcesMember = korvane::VectorMember<
	MusicResource,
	korvane::PairMember<
		korvane::resource::ResourceRef<korvane::sound::Sound>,
		korvane::resource::ResourceRef<korvane::sound::Sound>,
		korvane::resource::Member<korvane::sound::Sound>,
		korvane::resource::Member<korvane::sound::Sound>
	>
>;

}
