#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Sound/Sound.h"

namespace korvane::db
{
class Instance;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::sound
{

//! The stored description of a sound asset; it makes the playable sound from the asset.
class ISoundResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Null on failure.
	virtual Ref<Sound> createSound(resource::IResourceManager* resourceManager, db::Instance* instance) = 0;
};

}
