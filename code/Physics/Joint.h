#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::physics
{

class Body;

//! Joins a body to another or to the world; like a body it takes part only once enabled.
class Joint : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void destroy() = 0;

	virtual Ref<Body> getBody1() const = 0;

	//! Null for a joint to the world.
	virtual Ref<Body> getBody2() const = 0;

	virtual void setEnable(bool enable) = 0;

	virtual bool isEnable() const = 0;
};

}
