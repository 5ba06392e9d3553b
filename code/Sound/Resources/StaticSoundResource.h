#pragma once

#include "Sound/Resources/ISoundResource.h"

namespace korvane::sound
{

/*! A sound read completely from the asset's "Data" stream when it is bound: a header (version 5,
 * rate, samples per channel, channels, flags) and each channel's 16-bit samples, raw or
 * delta-coded, optionally behind one zlib stream.
 */
class StaticSoundResource : public ISoundResource
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Sound> createSound(resource::IResourceManager* resourceManager, db::Instance* instance) override;

	bool serialize(ISerializer& serializer) override;
};

}
