#pragma once

#include <atomic>
#include <functional>
#include <vector>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/CriticalSection.h"
#include "Resource/IResourceFactory.h"

namespace korvane::test
{

// Products of the test factories: two unrelated classes and one derived class.
class TextureResource : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit TextureResource(int32_t serial = 0) : serial(serial) {}

	int32_t serial;
};

class DetailTextureResource : public TextureResource
{
	KORVANE_RTTI_CLASS;

public:
	explicit DetailTextureResource(int32_t serial = 0) : TextureResource(serial) {}
};

class SoundResource : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit SoundResource(int32_t serial = 0) : serial(serial) {}

	int32_t serial;
};

// The asset class sound members name, unlike their product type.
class SoundAsset : public Object
{
	KORVANE_RTTI_CLASS;
};

Guid makeGuid(uint8_t seed);

/*! A factory whose types, caching and products a test chooses. By default it makes an object of
 * the type asked for, numbered by a per-factory serial starting at 1; `make` replaces that, and
 * `fail` makes it answer null. Records every create call.
 */
class TestFactory : public resource::IResourceFactory
{
public:
	struct Call
	{
		resource::IResourceManager* manager;
		const TypeInfo* productType;
		Guid guid;
	};

	using Make = std::function<Ref<Object>(resource::IResourceManager*, const TypeInfo&, const Guid&, int32_t serial)>;

	TestFactory(TypeSet types, bool cacheable) : m_types(std::move(types)), m_cacheable(cacheable) {}

	TypeSet getResourceTypes() const override { return m_types; }

	bool isCacheable() const override { return m_cacheable; }

	Ref<Object> create(resource::IResourceManager* manager, const TypeInfo& productType, const Guid& guid) const override;

	std::vector<Call> calls() const;

	int32_t callCount() const { return int32_t(calls().size()); }

	Make make;

	bool fail = false;

private:
	TypeSet m_types;
	bool m_cacheable;
	mutable CriticalSection m_lock;
	mutable std::vector<Call> m_calls;
	mutable std::atomic<int32_t> m_serial{ 0 };
};

}
