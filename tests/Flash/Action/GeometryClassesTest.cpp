/*
 * Runs the script members of Point and Rectangle, mostly through tables of calls. An Arg keeps an
 * argument as plain data until its row runs; valuesOf then makes the script values, callMethod or
 * writeMember applies them to an object built for that row, and both the result and the state left
 * behind are compared as text. Text lets a row expect nan, which as a number would not even equal
 * itself. Other tests cover construction, members called on a foreign object, and a script of
 * opcodes that reaches the classes through flash.geom.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/As_flash_geom_Point.h"
#include "Flash/Action/Classes/As_flash_geom_Rectangle.h"
#include "Flash/Action/Classes/Point.h"
#include "Flash/Action/Classes/Rectangle.h"
#include "ActionTestUtilities.h"
#include "PropertyAccess.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_inf = std::numeric_limits<float>::infinity();

//! An argument of a table row, made into a script value when the row runs.
struct Arg
{
	// Plain is an ActionObject that is neither a point nor a rectangle, for members that must
	// reject or ignore such an argument.
	enum Kind
	{
		Number,
		PointValue,
		Text,
		Flag,
		Plain
	};

	Kind kind;
	// Holds the number, the x of a point, or a flag as zero or nonzero, depending on the kind; b
	// is used only as the y of a point.
	float a = 0.0f;
	float b = 0.0f;
	const wchar_t* text = L"";

	// Makes a new object on each call for the point and plain kinds, so rows cannot influence each
	// other through a shared argument. The tables themselves hold no script objects.
	ActionValue value() const
	{
		switch (kind)
		{
		case Number: return ActionValue(a);
		case PointValue: return ActionValue(Ref<Point>(new Point(a, b)));
		case Text: return ActionValue(text);
		case Flag: return ActionValue(a != 0.0f);
		case Plain: return ActionValue(Ref<ActionObject>(new ActionObject()));
		}
		// Not reached for the five kinds above; it gives the function a result on the path after
		// the switch.
		return ActionValue();
	}
};

// These helpers keep the table rows short. Fields they leave out take the defaults of Arg.
Arg n(float value) { return { Arg::Number, value }; }
Arg pt(float x, float y) { return { Arg::PointValue, x, y }; }
// The two zeros only fill a and b, because the text is the fourth field of the aggregate.
Arg str(const wchar_t* value) { return { Arg::Text, 0.0f, 0.0f, value }; }
Arg flag(bool value) { return { Arg::Flag, value ? 1.0f : 0.0f }; }
Arg plain() { return { Arg::Plain }; }

// Keeps the order of the arguments; an empty list gives an empty vector, which stands for a call
// without arguments.
std::vector<ActionValue> valuesOf(const std::vector<Arg>& args)
{
	std::vector<ActionValue> values;
	for (const Arg& arg : args)
		values.push_back(arg.value());
	return values;
}

// A row is one call on a point that starts at x, y. The name only labels the row when it fails.
struct PointCase
{
	const char* name;
	float x, y;
	const wchar_t* member;
	std::vector<Arg> args;
	//! The result as text ("undefined" when there is none) and the point's text afterwards.
	const wchar_t* result;
	// Compared for each row, including those that only ask a question, so a query that changed its
	// point would be noticed.
	const wchar_t* after;
};

// Members that need a point do nothing and give undefined without one, while missing numbers and
// texts count as 0. distance, interpolate and polar work on their arguments and leave the receiver
// alone. interpolate at 0.25 between (0, 0) and (10, 20) gives (2.5, 5). normalize scales to the
// given length: (3, 4) has length 5, so a length of 10 doubles it to (6, 8), no length gives 0,
// and the origin ends as NaN because its own length is 0.
const PointCase c_pointCases[] = {
	{ "add", 1, 2, L"add", { pt(3, 4) }, L"undefined", L"(x=4, y=6)" },
	{ "add ignores further arguments", 1, 2, L"add", { pt(1, 2), pt(100, 100) }, L"undefined", L"(x=2, y=4)" },
	{ "add without argument", 1, 2, L"add", {}, L"undefined", L"(x=1, y=2)" },
	{ "add of a number", 1, 2, L"add", { n(5) }, L"undefined", L"(x=1, y=2)" },
	{ "add of a plain object", 1, 2, L"add", { plain() }, L"undefined", L"(x=1, y=2)" },
	{ "add of infinity", 1, 2, L"add", { pt(c_inf, -c_inf) }, L"undefined", L"(x=inf, y=-inf)" },
	{ "subtract", 4, 6, L"subtract", { pt(3, 4) }, L"undefined", L"(x=1, y=2)" },
	{ "subtract of NaN", 4, 6, L"subtract", { pt(c_nan, 0) }, L"undefined", L"(x=nan, y=6)" },
	{ "distance ignores the point", 9, 9, L"distance", { pt(0, 0), pt(3, 4) }, L"5", L"(x=9, y=9)" },
	{ "distance of one point", 9, 9, L"distance", { pt(3, 4) }, L"undefined", L"(x=9, y=9)" },
	{ "distance to infinity", 0, 0, L"distance", { pt(0, 0), pt(c_inf, 0) }, L"inf", L"(x=0, y=0)" },
	{ "distance with NaN", 0, 0, L"distance", { pt(c_nan, 0), pt(1, 0) }, L"nan", L"(x=0, y=0)" },
	{ "interpolate at 0", 7, 7, L"interpolate", { pt(0, 0), pt(10, 20), n(0) }, L"(x=0, y=0)", L"(x=7, y=7)" },
	{ "interpolate at 1", 7, 7, L"interpolate", { pt(0, 0), pt(10, 20), n(1) }, L"(x=10, y=20)", L"(x=7, y=7)" },
	{ "interpolate at a quarter", 7, 7, L"interpolate", { pt(0, 0), pt(10, 20), n(0.25f) }, L"(x=2.5, y=5)", L"(x=7, y=7)" },
	{ "interpolate without a fraction", 7, 7, L"interpolate", { pt(1, 2), pt(10, 20) }, L"(x=1, y=2)", L"(x=7, y=7)" },
	{ "interpolate at NaN", 7, 7, L"interpolate", { pt(1, 2), pt(10, 20), n(c_nan) }, L"(x=nan, y=nan)", L"(x=7, y=7)" },
	{ "interpolate of one point", 7, 7, L"interpolate", { pt(1, 2), n(1) }, L"undefined", L"(x=7, y=7)" },
	{ "polar", 7, 7, L"polar", { n(2), n(0) }, L"(x=2, y=0)", L"(x=7, y=7)" },
	{ "polar without arguments", 7, 7, L"polar", {}, L"(x=0, y=0)", L"(x=7, y=7)" },
	{ "polar of an infinite angle", 7, 7, L"polar", { n(1), n(c_inf) }, L"(x=nan, y=nan)", L"(x=7, y=7)" },
	{ "normalize", 3, 4, L"normalize", { n(1) }, L"undefined", L"(x=0.6, y=0.8)" },
	{ "normalize to 10", 3, 4, L"normalize", { n(10) }, L"undefined", L"(x=6, y=8)" },
	{ "normalize of the origin", 0, 0, L"normalize", { n(1) }, L"undefined", L"(x=nan, y=nan)" },
	{ "normalize without a length", 3, 4, L"normalize", {}, L"undefined", L"(x=0, y=0)" },
	{ "normalize to infinity", 3, 4, L"normalize", { n(c_inf) }, L"undefined", L"(x=inf, y=inf)" },
	{ "offset", 1, 2, L"offset", { n(3), n(-1) }, L"undefined", L"(x=4, y=1)" },
	{ "offset of one number", 1, 2, L"offset", { n(3) }, L"undefined", L"(x=4, y=2)" },
	{ "offset of texts and flags", 1, 2, L"offset", { str(L"3"), flag(true) }, L"undefined", L"(x=1, y=3)" },
	{ "equals", 1, 2, L"equals", { pt(1, 2) }, L"true", L"(x=1, y=2)" },
	{ "equals another", 1, 2, L"equals", { pt(1, 3) }, L"false", L"(x=1, y=2)" },
	{ "NaN never equals", c_nan, 2, L"equals", { pt(c_nan, 2) }, L"false", L"(x=nan, y=2)" },
	{ "equals without argument", 1, 2, L"equals", {}, L"undefined", L"(x=1, y=2)" },
	{ "clone", 1, 2, L"clone", {}, L"(x=1, y=2)", L"(x=1, y=2)" },
	{ "toString", 1.5f, -2, L"toString", {}, L"(x=1.5, y=-2)", L"(x=1.5, y=-2)" },
	{ "toString of a third", 1.0f / 3.0f, 2.0f / 3.0f, L"toString", {}, L"(x=0.333333, y=0.666667)", L"(x=0.333333, y=0.666667)" },
};

}

TEST(PointClassTest, MembersAsATable)
{
	Ref<ActionContext> context = makeContext();
	for (const PointCase& row : c_pointCases)
	{
		SCOPED_TRACE(row.name);
		// A new point for each row, since add, subtract, normalize and offset change their
		// receiver in place.
		Ref<Point> point(new Point(row.x, row.y));
		const ActionValue result = callMethod(context, point, row.member, valuesOf(row.args));
		// asString turns numbers, flags, points and undefined into text, so one column can state
		// results of different types.
		EXPECT_EQ(result.asString(), row.result);
		EXPECT_EQ(point->toString(), row.after);
	}
}

// Covers what the member table cannot: how the constructor reads its arguments, how the properties
// behave when read and written, and whether a clone is independent.
TEST(PointClassTest, ConstructionAndProperties)
{
	Ref<ActionContext> context = makeContext();
	Ref<As_flash_geom_Point> pointClass = As_flash_geom_Point::getInstance();
	// The constructor needs two arguments: a single 5 is ignored altogether and gives the origin,
	// while a third argument is dropped. Flags count as 1 and 0, and texts as 0 even when they
	// spell a number.
	const struct
	{
		const char* name;
		std::vector<Arg> args;
		const wchar_t* text;
	} constructions[] = {
		{ "nothing", {}, L"(x=0, y=0)" },
		{ "one number", { n(5) }, L"(x=0, y=0)" },
		{ "flags", { flag(true), flag(false) }, L"(x=1, y=0)" },
		{ "texts", { str(L"3"), str(L"4") }, L"(x=0, y=0)" },
		{ "numbers", { n(1), n(2), n(99) }, L"(x=1, y=2)" },
		{ "NaN and infinity", { n(c_nan), n(-c_inf) }, L"(x=nan, y=-inf)" },
	};
	for (const auto& construction : constructions)
	{
		SCOPED_TRACE(construction.name);
		// The vector is a named local because ActionValueArray is given only its data pointer and
		// count; the values have to stay alive during the call.
		std::vector<ActionValue> args = valuesOf(construction.args);
		const ActionValue made = pointClass->construct(context, ActionValueArray(args.data(), uint32_t(args.size())));
		// The text alone would not prove the type, so the cast confirms that a real Point was made
		// before its text is compared.
		ASSERT_TRUE(checkedCast<Point>(static_cast<Object*>(made.getObject())));
		EXPECT_EQ(made.asString(), construction.text);
	}
	// Called as a plain function, the class constructs too.
	EXPECT_EQ(callFunction(context, pointClass, nullptr, { number(1), number(2) }).asString(), L"(x=1, y=2)");

	Ref<Point> point(new Point(3, 4));
	// The length is computed from the coordinates, sqrt(9 + 16) = 5. Writing it has no effect:
	// neither the length nor the point changes.
	EXPECT_EQ(readMember(context, point, L"length").asNumber(), 5.0f);
	writeMember(context, point, L"length", number(10));
	EXPECT_EQ(readMember(context, point, L"length").asNumber(), 5.0f);
	EXPECT_EQ(point->toString(), L"(x=3, y=4)");
	writeMember(context, point, L"x", number(-1.25f));
	// The text is not parsed, so y becomes 0 and not 8.
	writeMember(context, point, L"y", text(L"8"));
	EXPECT_EQ(readMember(context, point, L"x").asNumber(), -1.25f);
	EXPECT_EQ(readMember(context, point, L"y").asNumber(), 0.0f);
	// The numbers are no members: scripts reach them only through the accessors.
	ActionValue member;
	EXPECT_FALSE(point->getLocalMember(L"x", member));

	// A clone is a new object: changing it leaves the original.
	const ActionValue copy = callMethod(context, point, L"clone");
	writeMember(context, copy.getObject(), L"x", number(100));
	// Reads the field directly and not through the accessor: the value is still the one written
	// before the clone was made.
	EXPECT_EQ(point->m_x, -1.25f);
	EXPECT_NE(copy.getObject(), point.ptr());
}

// Script functions can be detached and called on another object. The functions must recognize a
// receiver that is not a Point, give undefined and leave it untouched.
TEST(PointClassTest, MembersOnAnotherObjectDoNothing)
{
	Ref<ActionContext> context = makeContext();
	Ref<Rectangle> rectangle(new Rectangle(1, 2, 3, 4));
	ActionValue pointPrototype;
	ASSERT_TRUE(As_flash_geom_Point::getInstance()->getLocalMember(L"prototype", pointPrototype));
	// distance, interpolate and polar are left out: by the table above they compute from their
	// arguments and do not use the receiver.
	for (const wchar_t* member : { L"add", L"subtract", L"normalize", L"offset", L"equals", L"clone", L"toString" })
	{
		Ref<ActionFunction> function = memberFunction(pointPrototype.getObject(), member);
		ASSERT_TRUE(function);
		// The arguments are a valid point and a number, so it is the receiver that makes the call
		// fail. The next line repeats the call with no receiver at all.
		EXPECT_TRUE(callFunction(context, function, rectangle, { ActionValue(Ref<Point>(new Point(1, 1))), number(2) }).isUndefined());
		EXPECT_TRUE(callFunction(context, function, nullptr, { number(1), number(2) }).isUndefined());
	}
	Ref<ActionFunction> getter;
	// Properties are accessor functions on the prototype, so a getter can be detached in the same
	// way and has to check its receiver too.
	ASSERT_TRUE(pointPrototype.getObject()->getPropertyGetter(L"x", getter));
	EXPECT_TRUE(callFunction(context, getter, rectangle).isUndefined());
	// The rectangle has an x and y as well, and offset or add would have shown up here had either
	// written to it.
	EXPECT_EQ(rectangle->toString(), L"(x=1, y=2, w=3, h=4)");
}

namespace
{

// Like PointCase, with the rectangle given as a corner and a size. Width and height may be
// negative, infinite or NaN.
struct RectangleCase
{
	const char* name;
	float x, y, width, height;
	const wchar_t* member;
	std::vector<Arg> args;
	const wchar_t* result;
	const wchar_t* after;
};

// contains includes both edges, so missing arguments, read as (0, 0), hit the near corner. inflate
// moves the corner out and grows the size by twice the amount: 1 and 2 turn 10 by 10 at the origin
// into 12 by 14 at (-1, -2). Inwards it does not stop at zero: -6 gives a width of 10 - 12 = -2.
// isEmpty holds only for a product of exactly 0: -5 by 5 is not empty, nor is infinity by 0, whose
// product is NaN. The members marked as doing nothing give undefined whatever they are passed
// here.
const RectangleCase c_rectangleCases[] = {
	{ "contains the far corner", 0, 0, 10, 10, L"contains", { n(10), n(10) }, L"true", L"(x=0, y=0, w=10, h=10)" },
	{ "contains the near corner", 0, 0, 10, 10, L"contains", { n(0), n(0) }, L"true", L"(x=0, y=0, w=10, h=10)" },
	{ "contains nothing past the edge", 0, 0, 10, 10, L"contains", { n(10.001f), n(5) }, L"false", L"(x=0, y=0, w=10, h=10)" },
	{ "contains nothing left of it", 0, 0, 10, 10, L"contains", { n(-1), n(5) }, L"false", L"(x=0, y=0, w=10, h=10)" },
	{ "contains no NaN", 0, 0, 10, 10, L"contains", { n(c_nan), n(5) }, L"false", L"(x=0, y=0, w=10, h=10)" },
	{ "contains without arguments", 0, 0, 10, 10, L"contains", {}, L"true", L"(x=0, y=0, w=10, h=10)" },
	{ "a negative width contains nothing", 10, 0, -10, 10, L"contains", { n(5), n(5) }, L"false", L"(x=10, y=0, w=-10, h=10)" },
	{ "an infinite rectangle", 0, 0, c_inf, c_inf, L"contains", { n(1e30f), n(1e30f) }, L"true", L"(x=0, y=0, w=inf, h=inf)" },
	{ "containsPoint", 0, 0, 10, 10, L"containsPoint", { pt(10, 10) }, L"true", L"(x=0, y=0, w=10, h=10)" },
	{ "containsPoint outside", 0, 0, 10, 10, L"containsPoint", { pt(11, 10) }, L"false", L"(x=0, y=0, w=10, h=10)" },
	{ "containsPoint of numbers", 0, 0, 10, 10, L"containsPoint", { n(1), n(1) }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "containsRectangle does nothing", 0, 0, 10, 10, L"containsRectangle", { n(1), n(1), n(1), n(1) }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "equals does nothing", 0, 0, 10, 10, L"equals", { plain() }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "intersection does nothing", 0, 0, 10, 10, L"intersection", { plain() }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "intersects does nothing", 0, 0, 10, 10, L"intersects", { plain() }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "union does nothing", 0, 0, 10, 10, L"union", { plain() }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "inflate", 0, 0, 10, 10, L"inflate", { n(1), n(2) }, L"undefined", L"(x=-1, y=-2, w=12, h=14)" },
	{ "inflate inwards", 0, 0, 10, 10, L"inflate", { n(-6), n(0) }, L"undefined", L"(x=6, y=0, w=-2, h=10)" },
	{ "inflate by NaN", 0, 0, 10, 10, L"inflate", { n(c_nan) }, L"undefined", L"(x=nan, y=0, w=nan, h=10)" },
	{ "inflatePoint", 0, 0, 10, 10, L"inflatePoint", { pt(1, 2) }, L"undefined", L"(x=-1, y=-2, w=12, h=14)" },
	{ "inflatePoint of a number", 0, 0, 10, 10, L"inflatePoint", { n(1) }, L"undefined", L"(x=0, y=0, w=10, h=10)" },
	{ "a thousandth square is not empty", 0, 0, 0.001f, 0.001f, L"isEmpty", {}, L"false", L"(x=0, y=0, w=0.001, h=0.001)" },
	{ "no width is empty", 0, 0, 0, 100, L"isEmpty", {}, L"true", L"(x=0, y=0, w=0, h=100)" },
	{ "a negative area is not empty", 0, 0, -5, 5, L"isEmpty", {}, L"false", L"(x=0, y=0, w=-5, h=5)" },
	{ "NaN by 1 is not empty", 0, 0, c_nan, 1, L"isEmpty", {}, L"false", L"(x=0, y=0, w=nan, h=1)" },
	{ "infinity by 0 is not empty", 0, 0, c_inf, 0, L"isEmpty", {}, L"false", L"(x=0, y=0, w=inf, h=0)" },
	{ "offset", 1, 2, 3, 4, L"offset", { n(10), n(20) }, L"undefined", L"(x=11, y=22, w=3, h=4)" },
	{ "offset of infinity", 1, 2, 3, 4, L"offset", { n(c_inf), n(-c_inf) }, L"undefined", L"(x=inf, y=-inf, w=3, h=4)" },
	{ "offsetPoint", 1, 2, 3, 4, L"offsetPoint", { pt(-1, -2) }, L"undefined", L"(x=0, y=0, w=3, h=4)" },
	{ "offsetPoint without argument", 1, 2, 3, 4, L"offsetPoint", {}, L"undefined", L"(x=1, y=2, w=3, h=4)" },
	{ "setEmpty", 1, 2, 3, 4, L"setEmpty", {}, L"undefined", L"(x=0, y=0, w=0, h=0)" },
	{ "clone", 1, 2, 3, 4, L"clone", {}, L"(x=1, y=2, w=3, h=4)", L"(x=1, y=2, w=3, h=4)" },
	{ "toString", 0, 0, 100, 0.5f, L"toString", {}, L"(x=0, y=0, w=100, h=0.5)", L"(x=0, y=0, w=100, h=0.5)" },
};

}

TEST(RectangleClassTest, MembersAsATable)
{
	Ref<ActionContext> context = makeContext();
	for (const RectangleCase& row : c_rectangleCases)
	{
		SCOPED_TRACE(row.name);
		// inflate, offset and setEmpty alter the rectangle in place, so no two rows may share one.
		Ref<Rectangle> rectangle(new Rectangle(row.x, row.y, row.width, row.height));
		const ActionValue result = callMethod(context, rectangle, row.member, valuesOf(row.args));
		EXPECT_EQ(result.asString(), row.result);
		// The state is checked even where the result is undefined, since for the changing members
		// it is the only visible effect.
		EXPECT_EQ(rectangle->toString(), row.after);
	}
}

TEST(RectangleClassTest, PropertiesAsATable)
{
	// left, top and topLeft move the rectangle and keep its size, while right, bottom and
	// bottomRight keep the near corner and change the size. Setting bottom to 10 with y = 2 gives
	// a height of 8, and setting bottomRight to (20, 30) from (5, 5) gives a size of 15 by 25. A
	// point property ignores a value that is no point, whereas a number property takes a text as
	// 0.
	const struct
	{
		const char* name;
		float x, y, width, height;
		const wchar_t* property;
		//! Written first when set; then the property is read back.
		std::optional<Arg> written;
		// What a read gives after the optional write; it equals the old value where the write was
		// ignored.
		const wchar_t* read;
		const wchar_t* after;
	} rows[] = {
		{ "bottom", 1, 2, 3, 4, L"bottom", std::nullopt, L"6", L"(x=1, y=2, w=3, h=4)" },
		{ "bottom set", 1, 2, 3, 4, L"bottom", n(10), L"10", L"(x=1, y=2, w=3, h=8)" },
		{ "right set keeps the left", 5, 0, 10, 10, L"right", n(15), L"15", L"(x=5, y=0, w=10, h=10)" },
		{ "left set moves the right", 5, 0, 10, 10, L"left", n(2), L"2", L"(x=2, y=0, w=10, h=10)" },
		{ "top set keeps the height", 1, 2, 3, 4, L"top", n(-2), L"-2", L"(x=1, y=-2, w=3, h=4)" },
		{ "width", 1, 2, 3, 4, L"width", n(7), L"7", L"(x=1, y=2, w=7, h=4)" },
		{ "height of a text", 1, 2, 3, 4, L"height", str(L"9"), L"0", L"(x=1, y=2, w=3, h=0)" },
		{ "x", 1, 2, 3, 4, L"x", n(c_nan), L"nan", L"(x=nan, y=2, w=3, h=4)" },
		{ "y", 1, 2, 3, 4, L"y", flag(true), L"1", L"(x=1, y=1, w=3, h=4)" },
		{ "topLeft", 1, 2, 3, 4, L"topLeft", std::nullopt, L"(x=1, y=2)", L"(x=1, y=2, w=3, h=4)" },
		{ "topLeft set keeps the size", 1, 2, 3, 4, L"topLeft", pt(10, 20), L"(x=10, y=20)", L"(x=10, y=20, w=3, h=4)" },
		{ "topLeft set of a number", 1, 2, 3, 4, L"topLeft", n(10), L"(x=1, y=2)", L"(x=1, y=2, w=3, h=4)" },
		{ "bottomRight", 1, 2, 3, 4, L"bottomRight", std::nullopt, L"(x=4, y=6)", L"(x=1, y=2, w=3, h=4)" },
		{ "bottomRight set", 5, 5, 1, 1, L"bottomRight", pt(20, 30), L"(x=20, y=30)", L"(x=5, y=5, w=15, h=25)" },
		{ "size", 1, 2, 3, 4, L"size", std::nullopt, L"(x=3, y=4)", L"(x=1, y=2, w=3, h=4)" },
		{ "size set", 1, 2, 3, 4, L"size", pt(-1, c_inf), L"(x=-1, y=inf)", L"(x=1, y=2, w=-1, h=inf)" },
		{ "size set of nothing", 1, 2, 3, 4, L"size", plain(), L"(x=3, y=4)", L"(x=1, y=2, w=3, h=4)" },
	};
	Ref<ActionContext> context = makeContext();
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.name);
		Ref<Rectangle> rectangle(new Rectangle(row.x, row.y, row.width, row.height));
		// Rows without a value to write test the getter alone on the untouched rectangle.
		if (row.written)
			writeMember(context, rectangle, row.property, row.written->value());
		EXPECT_EQ(readMember(context, rectangle, row.property).asString(), row.read);
		EXPECT_EQ(rectangle->toString(), row.after);
		// Neither the write nor the read may leave a member on the object itself. A setter missed
		// by the lookup would store one, and reading it back could still look right.
		EXPECT_TRUE(rectangle->getLocalMembers().size() == 1) << "only __proto__";
	}

	// The point getters hand out copies.
	Ref<Rectangle> rectangle(new Rectangle(1, 2, 3, 4));
	// Changing the x of the returned point must not move the rectangle it came from; moving it
	// takes a write of the whole topLeft property.
	const ActionValue topLeft = readMember(context, rectangle, L"topLeft");
	writeMember(context, topLeft.getObject(), L"x", number(50));
	EXPECT_EQ(rectangle->toString(), L"(x=1, y=2, w=3, h=4)");
	// Both values live until the end of the comparison, so the second point cannot take over the
	// freed address of the first and the addresses differ only if two objects were made.
	EXPECT_NE(readMember(context, rectangle, L"size").getObject(), readMember(context, rectangle, L"size").getObject());
}

// The constructor takes its four numbers together or not at all, so three numbers give an empty
// rectangle at the origin.
TEST(RectangleClassTest, Construction)
{
	Ref<ActionContext> context = makeContext();
	Ref<As_flash_geom_Rectangle> rectangleClass = As_flash_geom_Rectangle::getInstance();
	// The last row mixes kinds: the flag counts as 1, the text and the plain object as 0, negative
	// infinity is kept as the height, and the fifth argument is ignored.
	const struct
	{
		std::vector<Arg> args;
		const wchar_t* text;
	} rows[] = {
		{ {}, L"(x=0, y=0, w=0, h=0)" },
		{ { n(1), n(2), n(3) }, L"(x=0, y=0, w=0, h=0)" },
		{ { n(1), n(2), n(3), n(4) }, L"(x=1, y=2, w=3, h=4)" },
		{ { flag(true), str(L"2"), plain(), n(-c_inf), n(5) }, L"(x=1, y=0, w=0, h=-inf)" },
	};
	for (const auto& row : rows)
	{
		std::vector<ActionValue> args = valuesOf(row.args);
		const ActionValue made = rectangleClass->construct(context, ActionValueArray(args.data(), uint32_t(args.size())));
		// Tells a Rectangle from another object with the same text, and stops the test if the
		// construction gave something else.
		ASSERT_TRUE(checkedCast<Rectangle>(static_cast<Object*>(made.getObject())));
		EXPECT_EQ(made.asString(), row.text);
	}
}

// The tests above call the classes from C++. Here the interpreter resolves flash.geom, constructs
// the objects and dispatches to properties and methods by name.
TEST(GeometryScriptTest, ScriptsReachTheClassesThroughFlashGeom)
{
	ScriptRunner runner;
	// Operands are pushed in reverse: the variable name for the final SetVariable goes first and
	// waits at the bottom, then the arguments last to first, their count, the object and the
	// member name. A method result that is not traced is popped, as after normalize, to keep the
	// stack balanced.
	Asm program;
	// p = new flash.geom.Point(3, 4); trace(p); trace(p.length); p.normalize(1); trace(p.x);
	program.push({ Asm::str("p"), Asm::num(4), Asm::num(3), Asm::num(2), Asm::str("flash") }).op(op::GetVariable)
		.push({ Asm::str("geom") }).op(op::GetMember).push({ Asm::str("Point") }).op(op::NewMethod).op(op::SetVariable)
		.push({ Asm::str("p") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("p") }).op(op::GetVariable).push({ Asm::str("length") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::num(1), Asm::num(1), Asm::str("p") }).op(op::GetVariable).push({ Asm::str("normalize") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("p") }).op(op::GetVariable).push({ Asm::str("x") }).op(op::GetMember).op(op::Trace)
		// r = new flash.geom.Rectangle(0, 0, 10, 10); r.right = 15; trace(r); trace(r.contains(15, 10));
		.push({ Asm::str("r"), Asm::num(10), Asm::num(10), Asm::num(0), Asm::num(0), Asm::num(4), Asm::str("flash") }).op(op::GetVariable)
		.push({ Asm::str("geom") }).op(op::GetMember).push({ Asm::str("Rectangle") }).op(op::NewMethod).op(op::SetVariable)
		.push({ Asm::str("r") }).op(op::GetVariable).push({ Asm::str("right"), Asm::num(15) }).op(op::SetMember)
		.push({ Asm::str("r") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::num(10), Asm::num(15), Asm::num(2), Asm::str("r") }).op(op::GetVariable).push({ Asm::str("contains") })
		.op(op::CallMethod).op(op::Trace)
		.push({ Asm::str("r") }).op(op::GetVariable).push({ Asm::str("topLeft") }).op(op::GetMember).op(op::Trace);
	// 0.6 is 3 / 5, the x of the point scaled to length 1. contains(15, 10) is true only because
	// right was moved from 10 to 15 before, and the point then lies on the far corner, which
	// counts as inside.
	EXPECT_EQ(runner.run(program), (Traces{ L"(x=3, y=4)", L"5", L"0.6", L"(x=0, y=0, w=15, h=10)", L"true", L"(x=0, y=0)" }));
	// A failed lookup might still leave a plausible trace, so the run must also end without
	// warnings or errors.
	EXPECT_TRUE(runner.warnings.empty());
	EXPECT_TRUE(runner.errors.empty());
}
