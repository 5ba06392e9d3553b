#pragma once

#include <functional>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"
#include "Resource/ResourceRef.h"
#include "Shared/Data/MusicResources.h"
#include "Shared/Sound/Fade.h"

namespace korvane::flash
{
class FlashMoviePlayer;
}

namespace korvane::sound
{
class Sound;
}

namespace palisar
{
class IEnvironment;
}

namespace game
{

class GameEnvironment;

/*! What the front end needs of the music player: the begin and menu tunes as a pair of tracks
 * with a crossfade weight (1 plays only the first, 0 only the second), the ambience, the three
 * volumes, and menu sounds. The state sets the crossfade record itself.
 */
class FrontEndMusic : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void setTracks(const MusicResource& tracks) = 0;

	virtual void setAmbientSound(const korvane::resource::ResourceRef<korvane::sound::Sound>& sound) = 0;

	virtual void setMusicVolume(float volume) = 0;

	virtual void setAmbientVolume(float volume) = 0;

	virtual void setSoundFxVolume(float volume) = 0;

	virtual Fade getCrossfade() const = 0;

	virtual void setCrossfade(const Fade& crossfade) = 0;

	virtual void update(float deltaTime) = 0;

	virtual void playMenuSound(korvane::sound::Sound* sound) = 0;
};

/*! Where the front end gets the parts that live elsewhere: its music player and the movie-script
 * classes it offers the menu movie. An empty hook leaves its part out: no music and no menu
 * sounds, or a menu movie without the classes.
 */
struct FrontEndHooks
{
	std::function<korvane::Ref<FrontEndMusic>(palisar::IEnvironment* environment)> createMusic;

	/*! Offers the menu movie "qel.palisar.DisplayMode", "qel.palisar.Configure" and
	 * "qel.quibra.LevelStats" under its global "qel"; gives the LevelStats class, which the front
	 * end keeps until it leaves.
	 */
	std::function<korvane::flash::ActionValue(korvane::flash::FlashMoviePlayer* menuPlayer, palisar::IEnvironment* environment,
		GameEnvironment* gameEnvironment)> offerMovieClasses;
};

//! The game's own music player and menu movie classes.
FrontEndHooks defaultFrontEndHooks();

//! The hooks every front end uses; the defaults until replaced (tests put fakes in).
FrontEndHooks& getFrontEndHooks();

}
