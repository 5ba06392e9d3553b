/*
 * Resolves the loading movie into the caller's handle and wraps it in a player made without a
 * renderer; a failure of either step is logged and gives null, so callers must test the result.
 */
#include "Core/Log/Log.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Resource/IResourceManager.h"
#include "Shared/State/LoadingMovie.h"

namespace game
{

using namespace korvane;

const Guid LoaderMovieGuid(L"{BE745EBA-6CDD-834C-A9C8-8890AA75CA4D}");

const wchar_t* const FadeOutLabel = L"FadeOut";

Ref<flash::FlashMoviePlayer> createLoadingMoviePlayer(resource::IResourceManager* resourceManager, resource::ResourceRef<flash::FlashMovie>& movie)
{
	// Assigned before any check, so the caller's handle carries the guid even when null is
	// returned.
	movie = LoaderMovieGuid;
	if (!resourceManager || !resourceManager->bind(movie) || !movie.validate())
	{
		log::error << L"Unable to bind Flash movie" << Endl;
		return nullptr;
	}
	Ref<flash::FlashMoviePlayer> player = new flash::FlashMoviePlayer(nullptr);
	if (!player->create(movie.get()))
	{
		log::error << L"Unable to create Flash movie player" << Endl;
		player->destroy();
		return nullptr;
	}
	return player;
}

}
