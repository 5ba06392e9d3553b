/*
 * Loads a list of grains and, once their resources are bound, wraps it in a BankBuffer that a new
 * Sound plays.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Sound/Grains/BankBuffer.h"
#include "Sound/Grains/BankResource.h"
#include "Sound/Grains/GrainCursor.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.BankResource", 0, BankResource, ISoundResource)

BankResource::BankResource() = default;

BankResource::BankResource(const RefArray<IGrain>& grains)
	: m_grains(grains)
{
}

Ref<Sound> BankResource::createSound(resource::IResourceManager* resourceManager, db::Instance* instance)
{
	if (!bindAll(m_grains, resourceManager))
		return nullptr;
	return new Sound(new BankBuffer(m_grains));
}

bool BankResource::serialize(ISerializer& serializer)
{
	// Only the grain list is stored; bindings are made again by createSound.
	return serializer >> RefArrayMember<IGrain>(L"grains", m_grains);
}

}
