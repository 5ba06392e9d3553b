#include <thread>
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Resource/EmptyResourceHandle.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceHandle.h"
#include "Resource/ResourceManager.h"

namespace korvane::resource
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.resource.ResourceManager", ResourceManager, IResourceManager)

ResourceManager::ResourceManager()
	: m_emptyHandle(new EmptyResourceHandle())
{
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::addFactory(IResourceFactory* factory)
{
	ScopedLock lock(m_lock);
	m_factories.push_back(factory);
}

void ResourceManager::removeFactory(IResourceFactory* factory)
{
	ScopedLock lock(m_lock);
	m_factories.remove(factory);
}

void ResourceManager::removeAllFactories()
{
	ScopedLock lock(m_lock);
	m_factories.clear();
}

Ref<IResourceHandle> ResourceManager::bind(const TypeInfo& productType, const Guid& guid)
{
	if (!guid.isValid() || guid.isNull())
		return m_emptyHandle;

	Ref<IResourceFactory> factory;
	Ref<ResourceHandle> handle;
	bool failedBefore = false;
	{
		ScopedLock lock(m_lock);
		factory = findFactory(productType);
		if (!factory)
			return m_emptyHandle;
		if (factory->isCacheable())
		{
			std::vector<Ref<ResourceHandle>>& handles = m_handles[guid];
			for (const Ref<ResourceHandle>& cached : handles)
			{
				if (&cached->getProductType() == &productType)
				{
					handle = cached;
					break;
				}
			}
			if (!handle)
			{
				handle = new ResourceHandle(productType);
				handles.push_back(handle);
			}
			failedBefore = m_failed.count({ guid, &productType }) > 0;
		}
	}
	const bool cached = handle != nullptr;
	if (!handle)
		handle = new ResourceHandle(productType);

	// Created outside the manager's lock, so that a slow factory does not hold up other binds,
	// and without waiting on the handle, which could deadlock against a reload whose factory
	// binds this GUID. Two threads may then both create; the first object stays, and a reload
	// that filled the handle meanwhile is not overwritten with an older object.
	if (!handle->get() && !failedBefore)
		createResource(factory, guid, handle, true, cached);

	return handle;
}

void ResourceManager::reload(const Guid& guid, bool force)
{
	ScopedLock lock(m_lock);

	auto it = m_handles.find(guid);
	if (it == m_handles.end())
		return;
	forgetFailures(guid);

	// A copy: a factory may bind the same GUID under another type and so add to the list.
	const std::vector<Ref<ResourceHandle>> handles = it->second;
	for (ResourceHandle* handle : handles)
	{
		if (!force && handle->get())
			continue;
		if (Ref<IResourceFactory> factory = findFactory(handle->getProductType()))
			createResource(factory, guid, handle, false, true);
	}
}

void ResourceManager::flush()
{
	ScopedLock lock(m_lock);
	m_failed.clear();
	for (auto& entry : m_handles)
	{
		for (ResourceHandle* handle : entry.second)
			handle->flush();
	}
}

void ResourceManager::flush(const Guid& guid)
{
	ScopedLock lock(m_lock);
	forgetFailures(guid);
	auto it = m_handles.find(guid);
	if (it == m_handles.end())
		return;
	for (ResourceHandle* handle : it->second)
		handle->flush();
}

Ref<IResourceFactory> ResourceManager::findFactory(const TypeInfo& productType) const
{
	// Exact type records only: a factory of a base type does not serve its derived types.
	for (IResourceFactory* factory : m_factories)
	{
		if (factory && factory->getResourceTypes().count(&productType) > 0)
			return factory;
	}
	return nullptr;
}

bool ResourceManager::createResource(IResourceFactory* factory, const Guid& guid, ResourceHandle* handle, bool onlyIfEmpty, bool cached)
{
	const TypeInfo& productType = handle->getProductType();
	Ref<Object> object = factory->create(this, productType, guid);

	// An object of another class would reach holders cast to the product type.
	if (!object || !isTypeOf(object->getTypeInfo(), productType))
	{
		log::error << L"Unable to create resource \"" << guid.format() << L"\" (" << productType.getName() << L")" << Endl;
		if (cached)
		{
			ScopedLock lock(m_lock);
			m_failed.insert({ guid, &productType });
		}
		return false;
	}

	log::info << L"Resource \"" << guid.format() << L"\" (" << object->getTypeInfo().getName() << L") created" << Endl;
	if (onlyIfEmpty)
		handle->replaceIfEmpty(object);
	else
		handle->replace(object);

	// Creating is heavy; let the other threads (renderer, loader) have the processor.
	std::this_thread::yield();
	return true;
}

void ResourceManager::forgetFailures(const Guid& guid)
{
	std::erase_if(m_failed, [&](const std::pair<Guid, const TypeInfo*>& failed) { return failed.first == guid; });
}

}
