/*
 * Builds points on the As_flash_geom_Point instance, recognises them among script values and
 * writes them as text.
 */
#include "Flash/Action/Classes/Point.h"

#include "Core/Io/StringOutputStream.h"
#include "Flash/Action/Classes/As_flash_geom_Point.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Point", Point, ActionObject)

Point::Point() : Point(0.0f, 0.0f)
{
}

Point::Point(float x, float y)
:	ActionObject(As_flash_geom_Point::getInstance())
,	m_x(x)
,	m_y(y)
{
}

Point* Point::of(const ActionValue& value)
{
	// A primitive answers null here without being boxed first.
	return value.isObject() ? checkedCast<Point>(static_cast<Object*>(value.getObject())) : nullptr;
}

std::wstring Point::toString() const
{
	StringOutputStream ss;
	ss << L"(x=" << m_x << L", y=" << m_y << L")";
	return ss.str();
}

}
