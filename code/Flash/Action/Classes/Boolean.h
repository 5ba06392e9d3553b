#pragma once

#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A boxed boolean; its value never changes.
class Boolean : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit Boolean(bool value);

	bool get() const { return m_value; }

private:
	bool m_value;
};

}
