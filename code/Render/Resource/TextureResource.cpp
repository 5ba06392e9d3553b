/*
 * Registers the texture asset's type and gives it a serializer that succeeds without touching the
 * stream.
 */
#include "Render/Resource/TextureResource.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.TextureResource", 0, TextureResource, ISerializable)

bool TextureResource::serialize(ISerializer& serializer)
{
	return true;
}

}
