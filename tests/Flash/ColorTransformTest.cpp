#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/As_flash_geom_ColorTransform.h"
#include "Flash/Action/Classes/As_flash_geom_Transform.h"
#include "Flash/Action/Classes/ColorTransform.h"
#include "Flash/Action/Classes/Point.h"
#include "Flash/Action/Classes/Transform.h"
#include "Action/ActionTestUtilities.h"
#include "Action/PropertyAccess.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::test::callFunction;
using korvane::test::construct;
using korvane::test::makeContext;
using korvane::test::number;
using korvane::test::readMember;
using korvane::test::text;
using korvane::test::writeMember;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_inf = std::numeric_limits<float>::infinity();

// The eight properties in the order the constructor takes its arguments.
const wchar_t* const c_properties[] = { L"redMultiplier", L"greenMultiplier", L"blueMultiplier", L"alphaMultiplier",
	L"redOffset", L"greenOffset", L"blueOffset", L"alphaOffset" };

}

TEST(ColorTransformClassTest, ConstructionAndProperties)
{
	Ref<ActionContext> context = makeContext();
	Ref<As_flash_geom_ColorTransform> cxClass = As_flash_geom_ColorTransform::getInstance();

	const ActionValue made = construct(cxClass, context, { number(1), number(2), number(3), number(4), number(5), number(6), number(7), number(8) });
	Ref<ColorTransform> cx(checkedCast<ColorTransform>(static_cast<Object*>(made.getObject())));
	ASSERT_TRUE(cx);
	for (int32_t i = 0; i < 8; ++i)
		EXPECT_EQ(readMember(context, cx, c_properties[i]).asNumber(), float(i + 1)) << c_properties[i];
	// Stored interleaved, multiplier and offset per channel, as the renderer's colour transforms are.
	const SwfCxTransform expected{ 1, 5, 2, 6, 3, 7, 4, 8 };
	EXPECT_EQ(cx->m_transform, expected);
	EXPECT_EQ(made.asString(), L"object (korvane.flash.ColorTransform)");

	// Values are kept as given: NaN, infinities and values far outside 0 to 1.
	const ActionValue odd = construct(cxClass, context, { number(c_nan), number(-c_inf), text(L"2"), ActionValue(true), number(300),
		number(-1), number(0.5f), number(c_inf), number(9) });
	Ref<ColorTransform> oddCx(checkedCast<ColorTransform>(static_cast<Object*>(odd.getObject())));
	ASSERT_TRUE(oddCx);
	EXPECT_TRUE(std::isnan(oddCx->m_transform.redMul));
	EXPECT_EQ(oddCx->m_transform.greenMul, -c_inf);
	EXPECT_EQ(oddCx->m_transform.blueMul, 0.0f);
	EXPECT_EQ(oddCx->m_transform.alphaMul, 1.0f);
	EXPECT_EQ(oddCx->m_transform.redAdd, 300.0f);
	EXPECT_EQ(oddCx->m_transform.alphaAdd, c_inf);

	// Fewer than eight arguments make nothing; a plain call gives undefined.
	EXPECT_TRUE(construct(cxClass, context, { number(1), number(2), number(3), number(4), number(5), number(6), number(7) }).isUndefined());
	EXPECT_TRUE(callFunction(context, cxClass, nullptr, {}).isUndefined());

	// Setters take a number; a missing argument counts as 0; rgb reads 0 and ignores writes.
	writeMember(context, cx, L"alphaMultiplier", number(0.5f));
	writeMember(context, cx, L"redOffset", text(L"1"));
	EXPECT_EQ(readMember(context, cx, L"alphaMultiplier").asNumber(), 0.5f);
	EXPECT_EQ(readMember(context, cx, L"redOffset").asNumber(), 0.0f);
	Ref<ActionFunction> setter;
	ASSERT_TRUE(cx->getPropertySetter(L"blueOffset", setter));
	callFunction(context, setter, cx);
	EXPECT_EQ(cx->m_transform.blueAdd, 0.0f);
	EXPECT_EQ(readMember(context, cx, L"rgb").asNumber(), 0.0f);
	writeMember(context, cx, L"rgb", number(0xFF00FF));
	EXPECT_EQ(readMember(context, cx, L"rgb").asNumber(), 0.0f);
	EXPECT_EQ(cx->m_transform, (SwfCxTransform{ 1, 0, 2, 6, 3, 0, 0.5f, 8 }));
	EXPECT_EQ(cx->getLocalMembers().size(), 1u);

	// On another object the accessors read undefined and write nothing.
	Ref<Point> point(new Point(1, 2));
	Ref<ActionFunction> getter;
	ASSERT_TRUE(cx->getPropertyGetter(L"redMultiplier", getter));
	EXPECT_TRUE(callFunction(context, getter, point).isUndefined());
	callFunction(context, setter, point, { number(5) });
	EXPECT_EQ(point->toString(), L"(x=1, y=2)");
}

TEST(TransformClassTest, ConstructionNeedsAPlacedInstance)
{
	PlayedMovie played(movieOfFrames({ rectangleShape(1, 0, 0, 100, 100, Color{}), placeObject1(1, 1), showFrame() }, 1));
	ASSERT_TRUE(played.root());
	played.step();
	Ref<ActionContext> context = makeContext();
	Ref<As_flash_geom_Transform> transformClass = As_flash_geom_Transform::getInstance();

	for (const ActionValue& argument : { number(1), text(L"clip"), ActionValue(Ref<ActionObject>(new ActionObject())),
		ActionValue(Ref<Point>(new Point())), ActionValue(static_cast<ActionObject*>(nullptr)), ActionValue() })
	{
		EXPECT_TRUE(construct(transformClass, context, { argument }).isUndefined()) << argument.asString().c_str();
		EXPECT_TRUE(callFunction(context, transformClass, nullptr, { argument }).isUndefined());
	}
	EXPECT_TRUE(construct(transformClass, context, {}).isUndefined());

	// Any placed instance will do: the root clip and the shape on it.
	const FlashCharacterInstance* shape = played.root()->getDisplayList().getLayers().begin()->second.instance;
	for (const FlashCharacterInstance* instance : { static_cast<const FlashCharacterInstance*>(played.root()), shape })
	{
		const ActionValue made = construct(transformClass, context, { ActionValue(const_cast<FlashCharacterInstance*>(instance)) });
		Ref<Transform> transform(checkedCast<Transform>(static_cast<Object*>(made.getObject())));
		ASSERT_TRUE(transform);
		EXPECT_EQ(transform->getCharacterInstance(), instance);
		EXPECT_EQ(made.asString(), L"object (korvane.flash.Transform)");

		// A fresh instance reads multipliers 1 and offsets 0, a new object on every read.
		const ActionValue first = readMember(context, transform, L"colorTransform");
		const ActionValue second = readMember(context, transform, L"colorTransform");
		ASSERT_TRUE(checkedCast<ColorTransform>(static_cast<Object*>(first.getObject())));
		EXPECT_NE(first.getObject(), second.getObject());
		EXPECT_EQ(checkedCast<ColorTransform>(static_cast<Object*>(first.getObject()))->m_transform, SwfCxTransform());

		// Anything but a ColorTransform leaves the instance as it is.
		for (const ActionValue& value : { number(0.5f), ActionValue(Ref<Point>(new Point(1, 1))), ActionValue() })
			writeMember(context, transform, L"colorTransform", value);
		EXPECT_EQ(instance->getColorTransform(), SwfCxTransform());
	}
}

namespace
{

void pushPath(Asm& a, const std::vector<std::string>& path)
{
	a.push({ Asm::str(path[0]) }).op(op::GetVariable);
	for (size_t i = 1; i < path.size(); ++i)
		a.push({ Asm::str(path[i]) }).op(op::GetMember);
}

void tracePath(Asm& a, const std::vector<std::string>& path)
{
	pushPath(a, path);
	a.op(op::Trace);
}

// new flash.geom.ColorTransform(numbers...)
void pushNewColorTransform(Asm& a, std::vector<float> args)
{
	for (auto it = args.rbegin(); it != args.rend(); ++it)
		a.push({ Asm::num(*it) });
	a.push({ Asm::num(float(args.size())) });
	pushPath(a, { "flash", "geom" });
	a.push({ Asm::str("ColorTransform") }).op(op::NewMethod);
}

/*! Clip "clip" (sprite 20) holds shape 1 and clip "inner" (sprite 21), which holds shape 2. The
 * script changes the outer clip's colour through clip.transform in the three steps scripts take
 * (read a copy, change it, write it back) and the inner clip's through a new Transform of it.
 */
Movie colourMovie()
{
	PlaceTag inner;
	inner.depth = 2;
	inner.characterId = 21;
	inner.name = "inner";
	PlaceTag clip;
	clip.depth = 1;
	clip.characterId = 20;
	clip.name = "clip";

	Asm a;
	a.push({ Asm::str("t") });
	pushPath(a, { "clip", "transform" });
	a.op(op::SetVariable);
	a.push({ Asm::str("c") });
	pushPath(a, { "t", "colorTransform" });
	a.op(op::SetVariable);
	tracePath(a, { "c", "alphaMultiplier" });
	tracePath(a, { "c", "redOffset" });
	pushPath(a, { "c" });
	a.push({ Asm::str("alphaMultiplier"), Asm::num(0.5f) }).op(op::SetMember);
	pushPath(a, { "c" });
	a.push({ Asm::str("redOffset"), Asm::num(0.25f) }).op(op::SetMember);
	// The copy alone changes nothing.
	tracePath(a, { "clip", "transform", "colorTransform", "alphaMultiplier" });
	pushPath(a, { "t" });
	a.push({ Asm::str("colorTransform") });
	pushPath(a, { "c" });
	a.op(op::SetMember);
	tracePath(a, { "clip", "transform", "colorTransform", "alphaMultiplier" });
	tracePath(a, { "clip", "_alpha" });
	// new flash.geom.Transform(clip.inner).colorTransform = new flash.geom.ColorTransform(0.5, 1, 1, 1, 0.1, 0, 0, 0)
	pushPath(a, { "clip", "inner" });
	a.push({ Asm::num(1) });
	pushPath(a, { "flash", "geom" });
	a.push({ Asm::str("Transform") }).op(op::NewMethod).push({ Asm::str("colorTransform") });
	pushNewColorTransform(a, { 0.5f, 1, 1, 1, 0.1f, 0, 0, 0 });
	a.op(op::SetMember);
	tracePath(a, { "clip", "inner", "transform", "colorTransform", "redOffset" });
	// A ColorTransform of seven numbers is a plain object of the class: its accessors answer nothing.
	a.push({ Asm::str("seven") });
	pushNewColorTransform(a, { 1, 1, 1, 1, 0, 0, 0 });
	a.op(op::SetVariable);
	tracePath(a, { "seven", "alphaMultiplier" });
	pushPath(a, { "t" });
	a.push({ Asm::str("colorTransform") });
	pushPath(a, { "seven" });
	a.op(op::SetMember);
	tracePath(a, { "c" });
	// kept = clip.inner.transform, kept after the clip has gone
	a.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("kept") });
	pushPath(a, { "clip", "inner", "transform" });
	a.op(op::SetMember);
	a.op(op::Stop);

	return movieOfFrames({
		rectangleShape(1, 0, 0, 100, 100, Color{}),
		rectangleShape(2, 0, 0, 50, 50, Color{}),
		defineSprite(21, 1, { placeObject1(2, 1), showFrame() }),
		defineSprite(20, 1, { placeObject1(1, 1), placeObject(inner), showFrame() }),
		placeObject(clip),
		doActions(a),
		showFrame() }, 1);
}

}

TEST(TransformClassTest, ScriptsColourClipsOnTheDisplayList)
{
	PlayedMovie played(colourMovie());
	ASSERT_TRUE(played.root());
	EXPECT_EQ(played.step(), (Lines{ L"1", L"0", L"1", L"0.5", L"50", L"0.1", L"undefined", L"object (korvane.flash.ColorTransform)" }));
	EXPECT_TRUE(played.warnings.empty());
	EXPECT_TRUE(played.errors.empty());

	// The outer clip carries the written copy; the inner clip's own transform composes under it when drawn.
	played.player->renderFrame();
	const std::vector<DrawCall> shapes = played.renderer->shapes();
	ASSERT_EQ(shapes.size(), 2u);
	EXPECT_EQ(shapes[0].id, 1);
	EXPECT_EQ(shapes[0].cxform, (SwfCxTransform{ 1, 0.25f, 1, 0, 1, 0, 0.5f, 0 }));
	EXPECT_EQ(shapes[1].id, 2);
	EXPECT_EQ(shapes[1].cxform, (SwfCxTransform{ 0.5f, 0.1f * 1.0f + 0.25f, 1, 0, 1, 0, 0.5f, 0 }));
	EXPECT_EQ(played.clip({ L"clip", L"inner" })->getColorTransform(), (SwfCxTransform{ 0.5f, 0.1f, 1, 0, 1, 0, 1, 0 }));
}

TEST(TransformClassTest, ATransformKeepsItsClipAfterTheClipAndTheMovieHaveGone)
{
	Ref<Transform> kept;
	Ref<FlashSpriteInstance> inner;
	{
		PlayedMovie played(colourMovie());
		played.step();
		const ActionValue value = played.player->getGlobal(L"kept");
		kept = checkedCast<Transform>(static_cast<Object*>(value.getObject()));
		ASSERT_TRUE(kept);
		inner = played.clip({ L"clip", L"inner" });
		EXPECT_EQ(kept->getCharacterInstance(), inner.ptr());

		// The clip leaves its display list: the Transform still reads and writes it.
		played.clip({ L"clip" })->getDisplayList().removeObject(inner);
		EXPECT_TRUE(inner->isRemoved());
	}

	// The player is gone too.
	Ref<ActionContext> context = makeContext();
	const ActionValue read = readMember(context, kept, L"colorTransform");
	ASSERT_TRUE(read.isObject());
	EXPECT_EQ(readMember(context, read.getObject(), L"redMultiplier").asNumber(), 0.5f);
	writeMember(context, read.getObject(), L"greenOffset", number(0.75f));
	writeMember(context, kept, L"colorTransform", read);
	EXPECT_EQ(inner->getColorTransform().greenAdd, 0.75f);
	inner = nullptr;
	EXPECT_EQ(readMember(context, kept, L"colorTransform").asString(), L"object (korvane.flash.ColorTransform)");
}
