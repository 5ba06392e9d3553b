#pragma once

#include <string>
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! A script rectangle (flash.geom.Rectangle): left, top, width and height, never normalised.
class Rectangle : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	Rectangle();

	Rectangle(float x, float y, float width, float height);

	//! "(x=" x ", y=" y ", w=" width ", h=" height ")".
	std::wstring toString() const override;

	float m_x;
	float m_y;
	float m_width;
	float m_height;
};

}
