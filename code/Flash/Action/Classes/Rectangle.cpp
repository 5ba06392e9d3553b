/*
 * Builds rectangles on the As_flash_geom_Rectangle instance and writes them as text; the four
 * floats are kept as passed, so a negative width stays negative.
 */
#include "Flash/Action/Classes/Rectangle.h"

#include "Core/Io/StringOutputStream.h"
#include "Flash/Action/Classes/As_flash_geom_Rectangle.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Rectangle", Rectangle, ActionObject)

Rectangle::Rectangle() : Rectangle(0.0f, 0.0f, 0.0f, 0.0f)
{
}

Rectangle::Rectangle(float x, float y, float width, float height)
:	ActionObject(As_flash_geom_Rectangle::getInstance())
,	m_x(x)
,	m_y(y)
,	m_width(width)
,	m_height(height)
{
}

std::wstring Rectangle::toString() const
{
	StringOutputStream ss;
	ss << L"(x=" << m_x << L", y=" << m_y << L", w=" << m_width << L", h=" << m_height << L")";
	return ss.str();
}

}
