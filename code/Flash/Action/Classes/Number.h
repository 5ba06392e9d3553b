#pragma once

#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A boxed number; its value never changes.
class Number : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit Number(float value);

	float get() const { return m_value; }

private:
	float m_value;
};

}
