/*
 * Keeps a locked list of device resources and passes device loss and reset on to them in the order
 * they were added. The list holds plain pointers, so a resource must remove itself before it dies.
 */
#include "Render/Dx9/ResourceManagerDx9.h"

#include <algorithm>
#include "Core/Thread/ScopedLock.h"
#include "Render/Dx9/DeviceResource.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.ResourceManagerDx9", ResourceManagerDx9, Object)

void ResourceManagerDx9::add(DeviceResource* resource)
{
	ScopedLock lock(m_lock);
	m_resources.push_back(resource);
}

void ResourceManagerDx9::remove(DeviceResource* resource)
{
	ScopedLock lock(m_lock);
	auto it = std::find(m_resources.begin(), m_resources.end(), resource);
	// Removing a resource that is not in the list does nothing.
	if (it != m_resources.end())
		m_resources.erase(it);
}

int32_t ResourceManagerDx9::lostDevice()
{
	ScopedLock lock(m_lock);
	// The lock is held during the calls, and the first negative result ends the loop, leaving
	// later resources uncalled.
	for (DeviceResource* resource : m_resources)
	{
		int32_t result = resource->lostDevice();
		if (result < 0)
			return result;
	}
	return 0;
}

int32_t ResourceManagerDx9::resetDevice(IDirect3DDevice9* device)
{
	ScopedLock lock(m_lock);
	for (DeviceResource* resource : m_resources)
	{
		int32_t result = resource->resetDevice(device);
		if (result < 0)
			return result;
	}
	return 0;
}

uint32_t ResourceManagerDx9::getResourceCount()
{
	ScopedLock lock(m_lock);
	return uint32_t(m_resources.size());
}

}
