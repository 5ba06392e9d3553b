#pragma once

#include "Sound/Resources/ISoundResource.h"

namespace korvane::sound
{

//! A sound decoded from the asset's "Data" stream while it plays, by a decoder chosen by type.
class StreamSoundResource : public ISoundResource
{
	KORVANE_RTTI_CLASS;

public:
	explicit StreamSoundResource(const TypeInfo* decoderType = nullptr);

	const TypeInfo* getDecoderType() const { return m_decoderType; }

	Ref<Sound> createSound(resource::IResourceManager* resourceManager, db::Instance* instance) override;

	bool serialize(ISerializer& serializer) override;

private:
	const TypeInfo* m_decoderType;
};

}
