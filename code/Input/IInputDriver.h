#pragma once

#include "Core/Ref.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::input
{

class IInputDevice;

//! Owns the devices of one platform input layer.
class IInputDriver : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual int32_t getDeviceCount() = 0;

	//! Never null below getDeviceCount.
	virtual Ref<IInputDevice> getDevice(int32_t index) = 0;

	//! 1 when the driver's device set changed, anything else when it did not.
	virtual int32_t updateDevices() = 0;
};

}
