#pragma once

#include <functional>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"
#include "Resource/ResourceRef.h"

namespace korvane::flash
{
class ActionContext;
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
	//! A value moving from `from` to `to`, `remaining` of `duration` seconds left.
	struct Fade
	{
		float from = 0.0f;
		float to = 0.0f;
		float remaining = 0.0f;
		float duration = 0.0f;
	};

	virtual void setTracks(const korvane::resource::ResourceRef<korvane::sound::Sound>& first,
		const korvane::resource::ResourceRef<korvane::sound::Sound>& second) = 0;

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
 * classes it gives the menu movie. An empty hook leaves its part out: no music and no menu
 * sounds, or a class member the movie finds undefined.
 */
struct FrontEndHooks
{
	std::function<korvane::Ref<FrontEndMusic>(palisar::IEnvironment* environment)> createMusic;

	//! "qel.palisar.DisplayMode": the one shared class object.
	std::function<korvane::flash::ActionValue(korvane::flash::ActionContext* context)> displayModeClass;

	//! "qel.palisar.Configure": a new class object over the environment's settings.
	std::function<korvane::flash::ActionValue(korvane::flash::ActionContext* context, palisar::IEnvironment* environment)> configureClass;

	//! "qel.quibra.LevelStats": a new class object over the game's results; the front end keeps it while entered.
	std::function<korvane::flash::ActionValue(korvane::flash::ActionContext* context, GameEnvironment* gameEnvironment)> levelStatsClass;
};

//! The hooks every front end uses; set once at start-up, before the first front end is entered.
FrontEndHooks& getFrontEndHooks();

}
