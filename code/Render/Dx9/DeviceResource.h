#pragma once

#include <cstdint>
#include "Platform/D3d9/D3d9.h"

namespace korvane::render
{

/*! Mixed into every class that holds device memory, so that the render system can tell it
 * when the device is lost (free what a reset destroys) and when it has been reset (make it
 * again). Both answer 0 on success, a negative result code on failure.
 */
class DeviceResource
{
public:
	virtual ~DeviceResource() = default;

	virtual int32_t lostDevice() { return 0; }

	virtual int32_t resetDevice(IDirect3DDevice9* device) { return 0; }
};

}
