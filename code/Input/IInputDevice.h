#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Input/InputTypes.h"

namespace korvane::input
{

/*! One keyboard, mouse, pad or joystick. Controls are numbered by each kind of device in its
 * own way; callers ask for a default control type and use the number the device gives back.
 * Values come from the state sampled by the last readState.
 */
class IInputDevice : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual std::wstring getName() const = 0;

	virtual InputCategory getCategory() const = 0;

	virtual bool isConnected() const = 0;

	virtual int32_t getControlCount() = 0;

	virtual std::wstring getControlName(int32_t control) = 0;

	virtual bool isControlAnalogue(int32_t control) const = 0;

	virtual float getControlValue(int32_t control) = 0;

	virtual bool getDefaultControl(DefaultControlType controlType, int32_t& control) const = 0;

	virtual void resetState() = 0;

	virtual void readState() = 0;

	virtual bool supportRumble() const = 0;

	virtual void setRumble(const RumbleValue& rumble) = 0;
};

}
