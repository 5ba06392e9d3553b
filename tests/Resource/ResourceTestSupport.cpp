/*
 * Supplies the runtime types, GUIDs and products that the resource tests share. The factory notes
 * and numbers each request before deciding what to return, so failed and custom creations count
 * too.
 */
#include "Core/Thread/ScopedLock.h"
#include "ResourceTestSupport.h"

namespace korvane::test
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.resource.TextureResource", TextureResource, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.resource.DetailTextureResource", DetailTextureResource, TextureResource)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.resource.SoundResource", SoundResource, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.resource.SoundAsset", SoundAsset, Object)

Guid makeGuid(uint8_t seed)
{
	uint8_t data[Guid::Size];
	// Bytes count up from the seed and wrap past 255: seed 3 gives 3, 4, 5 and so on, so different
	// seeds give different GUIDs.
	for (int32_t i = 0; i < Guid::Size; ++i)
		data[i] = uint8_t(seed + i);
	return Guid(data);
}

Ref<Object> TestFactory::create(resource::IResourceManager* manager, const TypeInfo& productType, const Guid& guid) const
{
	{
		// The lock covers only the record, so make runs outside it and may call back into this
		// factory.
		ScopedLock lock(m_lock);
		m_calls.push_back({ manager, &productType, guid });
	}
	const int32_t serial = ++m_serial;
	if (fail)
		return nullptr;
	if (make)
		return make(manager, productType, guid, serial);
	if (&productType == &SoundResource::getClassTypeInfo())
		return new SoundResource(serial);
	if (&productType == &DetailTextureResource::getClassTypeInfo())
		return new DetailTextureResource(serial);
	if (&productType == &TextureResource::getClassTypeInfo())
		return new TextureResource(serial);
	return nullptr;
}

std::vector<TestFactory::Call> TestFactory::calls() const
{
	ScopedLock lock(m_lock);
	return m_calls;
}

}
