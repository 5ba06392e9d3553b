/*
 * Registers the movie asset's type; its serialize handles no members and reports success.
 */
#include "Flash/FlashMovieResource.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.flash.FlashMovieResource", 0, FlashMovieResource, ISerializable)

bool FlashMovieResource::serialize(ISerializer& serializer)
{
	return true;
}

}
