#pragma once

#include <string>
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A script point (flash.geom.Point): two floats that scripts reach only through the prototype's accessors.
class Point : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	Point();

	Point(float x, float y);

	//! The value's object when it is a Point, else null; the value keeps it alive.
	static Point* of(const ActionValue& value);

	//! "(x=" x ", y=" y ")".
	std::wstring toString() const override;

	float m_x;
	float m_y;
};

}
