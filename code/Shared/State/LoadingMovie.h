#pragma once

#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Resource/ResourceRef.h"

namespace korvane::flash
{
class FlashMovie;
class FlashMoviePlayer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

//! The movie the load and unload states play while their loader runs.
extern const korvane::Guid LoaderMovieGuid;

/*! Binds the loading movie into `movie` and makes a player for it. Null, after the line
 * "Unable to bind Flash movie", when the movie cannot be had; the states then go on without it.
 * No display renderer draws it yet: the player runs its frames, labels and commands only.
 */
korvane::Ref<korvane::flash::FlashMoviePlayer> createLoadingMoviePlayer(korvane::resource::IResourceManager* resourceManager,
	korvane::resource::ResourceRef<korvane::flash::FlashMovie>& movie);

//! The label the loading movie fades out from before the next state is entered.
extern const wchar_t* const FadeOutLabel;

//! Seconds between the fade-out and the next state.
constexpr float FadeOutTime = 0.5f;

}
