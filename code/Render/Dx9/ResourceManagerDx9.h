#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"
#include "Platform/D3d9/D3d9.h"

namespace korvane::render
{

class DeviceResource;

/*! Every device resource of one render system, in registration order. Resources add
 * themselves when constructed and remove themselves when destroyed; the walks stop at the
 * first failing resource, and the render system retries the whole reset later.
 */
class ResourceManagerDx9 : public Object
{
	KORVANE_RTTI_CLASS;

public:
	void add(DeviceResource* resource);

	void remove(DeviceResource* resource);

	int32_t lostDevice();

	int32_t resetDevice(IDirect3DDevice9* device);

	uint32_t getResourceCount();

private:
	// Guards the resource list, which loader threads add to while the render thread walks it.
	Semaphore m_lock;
	std::vector<DeviceResource*> m_resources;
};

}
