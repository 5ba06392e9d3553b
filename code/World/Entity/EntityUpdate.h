#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::world
{

//! One frame's update record, built on the stack by whoever drives the update.
class EntityUpdate : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit EntityUpdate(float deltaTime) : m_deltaTime(deltaTime) {}

	float getDeltaTime() const { return m_deltaTime; }

private:
	float m_deltaTime;
};

}
