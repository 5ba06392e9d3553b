/*
 * Implements a script point class on top of the native Point. Instance methods first resolve
 * "this" through selfPoint and point arguments through Point::of, and return without setting
 * ca.ret when either fails. "add", "subtract", "normalize" and "offset" change the point they are
 * called on and return nothing, whereas "clone", "interpolate" and "polar" return a new Point.
 * "distance", "interpolate" and "polar" work from their arguments alone and never look at "this".
 */
#include "Flash/Action/Classes/As_flash_geom_Point.h"

#include <cmath>
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Point.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_flash_geom_Point", As_flash_geom_Point, ActionClass)

namespace
{

// Null when "this" is no Point, so callers must test the result before using it.
Point* selfPoint(const CallArgs& ca)
{
	return checkedCast<Point>(static_cast<Object*>(ca.self));
}

}

Ref<As_flash_geom_Point> As_flash_geom_Point::getInstance()
{
	return getSingleInstance<As_flash_geom_Point>();
}

As_flash_geom_Point::As_flash_geom_Point() : ActionClass(L"Point")
{
}

void As_flash_geom_Point::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"add", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_add)));
	prototype->setMember(L"clone", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_clone)));
	prototype->setMember(L"distance", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_distance)));
	prototype->setMember(L"equals", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_equals)));
	prototype->setMember(L"interpolate", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_interpolate)));
	prototype->setMember(L"normalize", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_normalize)));
	prototype->setMember(L"offset", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_offset)));
	prototype->setMember(L"polar", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_polar)));
	prototype->setMember(L"subtract", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_subtract)));
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &As_flash_geom_Point::Point_toString)));
	prototype->addProperty(L"length", createNativeMethod(this, &As_flash_geom_Point::Point_get_length),
		createNativeMethod(this, &As_flash_geom_Point::Point_set_length));
	prototype->addProperty(L"x", createNativeMethod(this, &As_flash_geom_Point::Point_get_x), createNativeMethod(this, &As_flash_geom_Point::Point_set_x));
	prototype->addProperty(L"y", createNativeMethod(this, &As_flash_geom_Point::Point_get_y), createNativeMethod(this, &As_flash_geom_Point::Point_set_y));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue As_flash_geom_Point::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	Ref<Point> point(new Point());
	// A single argument is ignored as a whole: one argument of 5 gives (0, 0), not (5, 0).
	if (args.size() >= 2)
	{
		point->m_x = args[0].asNumber();
		point->m_y = args[1].asNumber();
	}
	return ActionValue(point);
}

void As_flash_geom_Point::Point_add(CallArgs& ca)
{
	Point* self = selfPoint(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	// The sum is written into "this": (3, 4) plus (1, 2) turns the called point into (4, 6). A
	// script that needs the old value must clone first.
	self->m_x += p->m_x;
	self->m_y += p->m_y;
}

void As_flash_geom_Point::Point_clone(CallArgs& ca)
{
	if (const Point* self = selfPoint(ca))
		ca.ret = ActionValue(Ref<Point>(new Point(self->m_x, self->m_y)));
}

void As_flash_geom_Point::Point_distance(CallArgs& ca)
{
	const Point* a = Point::of(ca.args[0]);
	const Point* b = Point::of(ca.args[1]);
	if (!a || !b)
		return;
	// For (1, 1) and (4, 5) the differences are 3 and 4, so the result is 5.
	const float dx = b->m_x - a->m_x;
	const float dy = b->m_y - a->m_y;
	ca.ret = ActionValue(std::sqrt(dy * dy + dx * dx));
}

void As_flash_geom_Point::Point_equals(CallArgs& ca)
{
	const Point* self = selfPoint(ca);
	const Point* p = Point::of(ca.args[0]);
	// The comparison is exact, with no tolerance, so coordinates that differ by a rounding error
	// are unequal. Without two points the result is undefined rather than false.
	if (self && p)
		ca.ret = ActionValue(self->m_x == p->m_x && self->m_y == p->m_y);
}

void As_flash_geom_Point::Point_interpolate(CallArgs& ca)
{
	const Point* a = Point::of(ca.args[0]);
	const Point* b = Point::of(ca.args[1]);
	if (!a || !b)
		return;
	// The fraction weighs the second point: 0 gives the first, 1 the second, and 0.25 between (0,
	// 0) and (8, 4) gives (2, 1). It is not clamped, so values outside 0 to 1 continue along the
	// line beyond the points.
	const float f = ca.args[2].asNumber();
	ca.ret = ActionValue(Ref<Point>(new Point(a->m_x * (1.0f - f) + b->m_x * f, a->m_y * (1.0f - f) + b->m_y * f)));
}

void As_flash_geom_Point::Point_normalize(CallArgs& ca)
{
	Point* self = selfPoint(ca);
	if (!self)
		return;
	// The factor is computed before either coordinate changes, so both are scaled alike. With
	// argument 10, the point (3, 4) has length 5, the factor is 2 and the point becomes (6, 8).
	const float scale = ca.args[0].asNumber() / std::sqrt(self->m_x * self->m_x + self->m_y * self->m_y);
	self->m_x *= scale;
	self->m_y *= scale;
}

void As_flash_geom_Point::Point_offset(CallArgs& ca)
{
	if (Point* self = selfPoint(ca))
	{
		self->m_x += ca.args[0].asNumber();
		self->m_y += ca.args[1].asNumber();
	}
}

void As_flash_geom_Point::Point_polar(CallArgs& ca)
{
	const float length = ca.args[0].asNumber();
	const float angle = ca.args[1].asNumber();
	// The angle is in radians, as std::cos and std::sin take it: length 2 at angle 0 gives (2, 0).
	ca.ret = ActionValue(Ref<Point>(new Point(std::cos(angle) * length, std::sin(angle) * length)));
}

void As_flash_geom_Point::Point_subtract(CallArgs& ca)
{
	Point* self = selfPoint(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	self->m_x -= p->m_x;
	self->m_y -= p->m_y;
}

void As_flash_geom_Point::Point_toString(CallArgs& ca)
{
	if (const Point* self = selfPoint(ca))
		ca.ret = ActionValue(self->toString());
}

void As_flash_geom_Point::Point_get_length(CallArgs& ca)
{
	// Computed from the coordinates at each read, with no stored length to keep in step when x or
	// y changes.
	if (const Point* self = selfPoint(ca))
		ca.ret = ActionValue(std::sqrt(self->m_x * self->m_x + self->m_y * self->m_y));
}

// Assigning "length" leaves the point as it is; "normalize" is the member that rescales it.
void As_flash_geom_Point::Point_set_length(CallArgs& /*ca*/)
{
}

void As_flash_geom_Point::Point_get_x(CallArgs& ca)
{
	if (const Point* self = selfPoint(ca))
		ca.ret = ActionValue(self->m_x);
}

void As_flash_geom_Point::Point_set_x(CallArgs& ca)
{
	// The assigned value arrives as the first argument, and the result stays unset.
	if (Point* self = selfPoint(ca))
		self->m_x = ca.args[0].asNumber();
}

void As_flash_geom_Point::Point_get_y(CallArgs& ca)
{
	if (const Point* self = selfPoint(ca))
		ca.ret = ActionValue(self->m_y);
}

void As_flash_geom_Point::Point_set_y(CallArgs& ca)
{
	if (Point* self = selfPoint(ca))
		self->m_y = ca.args[0].asNumber();
}

}
