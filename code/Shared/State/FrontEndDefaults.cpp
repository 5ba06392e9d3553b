/*
 * Builds the hooks the front end uses by default. One wraps a new MusicPlayer in an adapter that
 * forwards each FrontEndMusic call unchanged; the other registers the menu movie's classes and
 * hands back LevelStats. The front end therefore depends on the abstract interface and two
 * functions, not on the player.
 */
#include "Shared/Movie/MenuMovieClasses.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/State/FrontEndHooks.h"
#include "Sound/SoundChannel.h"

namespace game
{
namespace
{

//! The front end's view of the game's music player.
class FrontEndMusicPlayer : public FrontEndMusic
{
public:
	explicit FrontEndMusicPlayer(MusicPlayer* player) : m_player(player) {}

	void setTracks(const MusicResource& tracks) override { m_player->setTracks(tracks); }

	void setAmbientSound(const korvane::resource::ResourceRef<korvane::sound::Sound>& sound) override { m_player->setAmbientSound(sound); }

	void setMusicVolume(float volume) override { m_player->setMusicVolume(volume); }

	void setAmbientVolume(float volume) override { m_player->setAmbientVolume(volume); }

	void setSoundFxVolume(float volume) override { m_player->setSoundFxVolume(volume); }

	// Returned by value, so a change to the copy takes effect only once setCrossfade() writes it
	// back.
	Fade getCrossfade() const override { return m_player->getCrossfade(); }

	void setCrossfade(const Fade& crossfade) override { m_player->setCrossfade(crossfade); }

	void update(float deltaTime) override { m_player->update(deltaTime); }

	void playMenuSound(korvane::sound::Sound* sound) override { m_player->playMenuSound(sound); }

private:
	// Keeps the player alive for as long as the adapter.
	korvane::Ref<MusicPlayer> m_player;
};

}

FrontEndHooks defaultFrontEndHooks()
{
	FrontEndHooks hooks;
	hooks.createMusic = [](palisar::IEnvironment* environment) {
		return korvane::Ref<FrontEndMusic>(new FrontEndMusicPlayer(new MusicPlayer(environment)));
	};
	hooks.offerMovieClasses = [](korvane::flash::FlashMoviePlayer* menuPlayer, palisar::IEnvironment* environment, GameEnvironment* gameEnvironment) {
		MenuMovieClasses classes = registerMenuMovieClasses(menuPlayer, environment, gameEnvironment);
		// Without a LevelStats class the front end gets a default ActionValue, as it holds after
		// leave().
		return classes.levelStats ? korvane::flash::ActionValue(classes.levelStats) : korvane::flash::ActionValue();
	};
	return hooks;
}

}
