#pragma once

#include "Core/RefArray.h"
#include "Sound/Grains/IGrain.h"
#include "Sound/Resources/ISoundResource.h"

namespace korvane::sound
{

//! A sound asset made of grains, played one top-level grain after another.
class BankResource : public ISoundResource
{
	KORVANE_RTTI_CLASS;

public:
	BankResource();

	explicit BankResource(const RefArray<IGrain>& grains);

	//! Binds every grain first; null, without a message, when one fails.
	Ref<Sound> createSound(resource::IResourceManager* resourceManager, db::Instance* instance) override;

	bool serialize(ISerializer& serializer) override;

	const RefArray<IGrain>& getGrains() const { return m_grains; }

private:
	RefArray<IGrain> m_grains;
};

}
