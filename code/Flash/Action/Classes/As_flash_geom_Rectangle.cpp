/*
 * Gives scripts a rectangle class whose functions and properties work on the x, y, width and
 * height of a Rectangle object. createPrototype binds script names to the member functions, and
 * construct makes the objects they later receive as "this". A member that acts gets its Rectangle
 * from selfRectangle, reads its input from ca.args and leaves any answer in ca.ret, which stays
 * untouched when a check fails. Right, bottom and the corner points are computed from position and
 * size on each read, so writing right or bottom changes the size. The class object itself holds no
 * rectangle's state.
 */
#include "Flash/Action/Classes/As_flash_geom_Rectangle.h"

#include <cmath>
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Point.h"
#include "Flash/Action/Classes/Rectangle.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_flash_geom_Rectangle", As_flash_geom_Rectangle, ActionClass)

namespace
{

// The float nearest to 1e-6: an area below it makes a rectangle empty.
constexpr float c_emptyArea = 0.000001f;

// The type is checked at run time because a script can call these functions on an unrelated
// object. The result is then null, and each caller tests for that before it touches a field.
Rectangle* selfRectangle(const CallArgs& ca)
{
	return checkedCast<Rectangle>(static_cast<Object*>(ca.self));
}

// Every edge inclusive; a NaN anywhere makes a comparison, and so the test, false.
bool contains(const Rectangle& r, float px, float py)
{
	return px >= r.m_x && py >= r.m_y && px <= r.m_x + r.m_width && py <= r.m_y + r.m_height;
}

// Grows the rectangle about its centre: the near edges move out by dx and dy, and the size takes
// each twice so that the far edges move out equally. With x 10, width 30 and dx 5, x becomes 5 and
// width 40, so the right edge goes from 40 to 45. Negative amounts shrink it and nothing is
// clamped: dx -20 on width 30 leaves width -10.
void inflate(Rectangle& r, float dx, float dy)
{
	r.m_x -= dx;
	r.m_y -= dy;
	r.m_width += 2.0f * dx;
	r.m_height += 2.0f * dy;
}

}

// The constructor is private, so other code gets the class object here.
Ref<As_flash_geom_Rectangle> As_flash_geom_Rectangle::getInstance()
{
	return getSingleInstance<As_flash_geom_Rectangle>();
}

// Only the class name goes to the base; the script members come from createPrototype.
As_flash_geom_Rectangle::As_flash_geom_Rectangle() : ActionClass(L"Rectangle")
{
}

void As_flash_geom_Rectangle::createPrototype()
{
	using Method = void (As_flash_geom_Rectangle::*)(CallArgs&);
	// One row per script function. A new function needs a row here and a member of the Method
	// signature; the loop below does the rest.
	const struct
	{
		const wchar_t* name;
		Method method;
	} methods[] = {
		{ L"clone", &As_flash_geom_Rectangle::Rectangle_clone },
		{ L"contains", &As_flash_geom_Rectangle::Rectangle_contains },
		{ L"containsPoint", &As_flash_geom_Rectangle::Rectangle_containsPoint },
		{ L"containsRectangle", &As_flash_geom_Rectangle::Rectangle_empty },
		{ L"equals", &As_flash_geom_Rectangle::Rectangle_empty },
		{ L"inflate", &As_flash_geom_Rectangle::Rectangle_inflate },
		{ L"inflatePoint", &As_flash_geom_Rectangle::Rectangle_inflatePoint },
		{ L"intersection", &As_flash_geom_Rectangle::Rectangle_empty },
		{ L"intersects", &As_flash_geom_Rectangle::Rectangle_empty },
		{ L"isEmpty", &As_flash_geom_Rectangle::Rectangle_isEmpty },
		{ L"offset", &As_flash_geom_Rectangle::Rectangle_offset },
		{ L"offsetPoint", &As_flash_geom_Rectangle::Rectangle_offsetPoint },
		{ L"setEmpty", &As_flash_geom_Rectangle::Rectangle_setEmpty },
		{ L"toString", &As_flash_geom_Rectangle::Rectangle_toString },
		{ L"union", &As_flash_geom_Rectangle::Rectangle_empty },
	};
	// Getter and setter share the Method signature: a getter answers in ca.ret, a setter takes the
	// new value from ca.args[0].
	const struct
	{
		const wchar_t* name;
		Method getter;
		Method setter;
	} properties[] = {
		{ L"bottom", &As_flash_geom_Rectangle::Rectangle_get_bottom, &As_flash_geom_Rectangle::Rectangle_set_bottom },
		{ L"bottomRight", &As_flash_geom_Rectangle::Rectangle_get_bottomRight, &As_flash_geom_Rectangle::Rectangle_set_bottomRight },
		{ L"height", &As_flash_geom_Rectangle::Rectangle_get_height, &As_flash_geom_Rectangle::Rectangle_set_height },
		{ L"left", &As_flash_geom_Rectangle::Rectangle_get_left, &As_flash_geom_Rectangle::Rectangle_set_left },
		{ L"right", &As_flash_geom_Rectangle::Rectangle_get_right, &As_flash_geom_Rectangle::Rectangle_set_right },
		{ L"size", &As_flash_geom_Rectangle::Rectangle_get_size, &As_flash_geom_Rectangle::Rectangle_set_size },
		{ L"top", &As_flash_geom_Rectangle::Rectangle_get_top, &As_flash_geom_Rectangle::Rectangle_set_top },
		{ L"topLeft", &As_flash_geom_Rectangle::Rectangle_get_topLeft, &As_flash_geom_Rectangle::Rectangle_set_topLeft },
		{ L"width", &As_flash_geom_Rectangle::Rectangle_get_width, &As_flash_geom_Rectangle::Rectangle_set_width },
		{ L"x", &As_flash_geom_Rectangle::Rectangle_get_x, &As_flash_geom_Rectangle::Rectangle_set_x },
		{ L"y", &As_flash_geom_Rectangle::Rectangle_get_y, &As_flash_geom_Rectangle::Rectangle_set_y },
	};

	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// The functions are bound to this class object, not to a rectangle; the rectangle arrives with
	// each call as ca.self.
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(createNativeMethod(this, method.method)));
	for (const auto& property : properties)
		prototype->addProperty(property.name, createNativeMethod(this, property.getter), createNativeMethod(this, property.setter));
	// Published last, once the prototype has all its members.
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue As_flash_geom_Rectangle::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	Ref<Rectangle> rectangle(new Rectangle());
	// All or nothing: three arguments 1, 2, 3 do not fill x, y and width but leave the rectangle
	// at its defaults. Arguments after the fourth are ignored.
	if (args.size() >= 4)
	{
		rectangle->m_x = args[0].asNumber();
		rectangle->m_y = args[1].asNumber();
		rectangle->m_width = args[2].asNumber();
		rectangle->m_height = args[3].asNumber();
	}
	return ActionValue(rectangle);
}

// Copies the four fields into a new object, so a later change to either rectangle does not reach
// the other.
void As_flash_geom_Rectangle::Rectangle_clone(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(Ref<Rectangle>(new Rectangle(self->m_x, self->m_y, self->m_width, self->m_height)));
}

// Takes x, then y. For x 10, y 20, width 30, height 40 the point 40, 60 is still inside, while 41,
// 60 is not.
void As_flash_geom_Rectangle::Rectangle_contains(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(contains(*self, ca.args[0].asNumber(), ca.args[1].asNumber()));
}

void As_flash_geom_Rectangle::Rectangle_containsPoint(CallArgs& ca)
{
	const Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	// Both must be valid, or no answer is written; a wrong argument therefore gives undefined
	// rather than false.
	if (self && p)
		ca.ret = ActionValue(contains(*self, p->m_x, p->m_y));
}

void As_flash_geom_Rectangle::Rectangle_inflate(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		inflate(*self, ca.args[0].asNumber(), ca.args[1].asNumber());
}

void As_flash_geom_Rectangle::Rectangle_inflatePoint(CallArgs& ca)
{
	Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	if (self && p)
		inflate(*self, p->m_x, p->m_y);
}

void As_flash_geom_Rectangle::Rectangle_isEmpty(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(std::fabs(self->m_width * self->m_height) < c_emptyArea);
}

// Moves the position only; right and bottom follow because they are derived from it.
void As_flash_geom_Rectangle::Rectangle_offset(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
	{
		self->m_x += ca.args[0].asNumber();
		self->m_y += ca.args[1].asNumber();
	}
}

void As_flash_geom_Rectangle::Rectangle_offsetPoint(CallArgs& ca)
{
	Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	self->m_x += p->m_x;
	self->m_y += p->m_y;
}

// Clears the position as well as the size. The zero area makes isEmpty true afterwards.
void As_flash_geom_Rectangle::Rectangle_setEmpty(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
	{
		self->m_x = 0.0f;
		self->m_y = 0.0f;
		self->m_width = 0.0f;
		self->m_height = 0.0f;
	}
}

void As_flash_geom_Rectangle::Rectangle_toString(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->toString());
}

void As_flash_geom_Rectangle::Rectangle_empty(CallArgs& /*ca*/)
{
}

void As_flash_geom_Rectangle::Rectangle_get_bottom(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_y + self->m_height);
}

// Keeps y and stretches the height to reach the new edge: y 20 and bottom 50 give height 30. A
// bottom smaller than y gives a negative height, which is stored as it is.
void As_flash_geom_Rectangle::Rectangle_set_bottom(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_height = ca.args[0].asNumber() - self->m_y;
}

// Each read makes a new Point, so changing that Point does not resize the rectangle; assign it
// back to do so.
void As_flash_geom_Rectangle::Rectangle_get_bottomRight(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(Ref<Point>(new Point(self->m_x + self->m_width, self->m_y + self->m_height)));
}

// The top left corner stays put and only the size changes: from x 10, y 20 the point 40, 60 gives
// width 30 and height 40.
void As_flash_geom_Rectangle::Rectangle_set_bottomRight(CallArgs& ca)
{
	Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	self->m_width = p->m_x - self->m_x;
	self->m_height = p->m_y - self->m_y;
}

void As_flash_geom_Rectangle::Rectangle_get_height(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_height);
}

void As_flash_geom_Rectangle::Rectangle_set_height(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_height = ca.args[0].asNumber();
}

void As_flash_geom_Rectangle::Rectangle_get_left(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_x);
}

void As_flash_geom_Rectangle::Rectangle_set_left(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_x = ca.args[0].asNumber();
}

void As_flash_geom_Rectangle::Rectangle_get_right(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_x + self->m_width);
}

// The horizontal twin of bottom: x stays, and x 10 with right 40 gives width 30.
void As_flash_geom_Rectangle::Rectangle_set_right(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_width = ca.args[0].asNumber() - self->m_x;
}

// The Point carries width as its x and height as its y; Rectangle_set_size reads them back the
// same way.
void As_flash_geom_Rectangle::Rectangle_get_size(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(Ref<Point>(new Point(self->m_width, self->m_height)));
}

void As_flash_geom_Rectangle::Rectangle_set_size(CallArgs& ca)
{
	Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	self->m_width = p->m_x;
	self->m_height = p->m_y;
}

void As_flash_geom_Rectangle::Rectangle_get_top(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_y);
}

void As_flash_geom_Rectangle::Rectangle_set_top(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_y = ca.args[0].asNumber();
}

void As_flash_geom_Rectangle::Rectangle_get_topLeft(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(Ref<Point>(new Point(self->m_x, self->m_y)));
}

void As_flash_geom_Rectangle::Rectangle_set_topLeft(CallArgs& ca)
{
	Rectangle* self = selfRectangle(ca);
	const Point* p = Point::of(ca.args[0]);
	if (!self || !p)
		return;
	self->m_x = p->m_x;
	self->m_y = p->m_y;
}

void As_flash_geom_Rectangle::Rectangle_get_width(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_width);
}

// Moves the right edge and leaves x alone: at x 10, a width of 50 puts right at 60.
void As_flash_geom_Rectangle::Rectangle_set_width(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_width = ca.args[0].asNumber();
}

void As_flash_geom_Rectangle::Rectangle_get_x(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_x);
}

// Keeps the width, so the right edge moves along: with width 30, going from x 10 to 15 takes right
// from 40 to 45.
void As_flash_geom_Rectangle::Rectangle_set_x(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_x = ca.args[0].asNumber();
}

void As_flash_geom_Rectangle::Rectangle_get_y(CallArgs& ca)
{
	if (const Rectangle* self = selfRectangle(ca))
		ca.ret = ActionValue(self->m_y);
}

void As_flash_geom_Rectangle::Rectangle_set_y(CallArgs& ca)
{
	if (Rectangle* self = selfRectangle(ca))
		self->m_y = ca.args[0].asNumber();
}

}
