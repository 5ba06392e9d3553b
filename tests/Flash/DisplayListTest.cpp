/*
 * Checks what a display list holds once timeline records, script calls and direct calls have
 * changed it. For the first two, tags are assembled into a small movie, a PlayedMovie steps it,
 * and the root's list is compared with expected rows that layersOf flattens from the layers. The
 * tables of cases carry the records or script together with the layers and the warnings or traces
 * they must give. Single tests follow clips across frames, and the last one drives a list
 * directly, with no movie around it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include "Flash/FlashDisplayList.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

//! One layer as a test sees it: depth key, character id, instance name ("-" for an empty layer).
using Layer = std::tuple<int32_t, uint16_t, std::wstring>;
using Layers = std::vector<Layer>;

// Records and scripts share one list but not one depth scale: a record's depth d is stored under
// the key d - c_offset, while a depth given by script is the key itself. Rows for placed tags
// therefore subtract this and rows for script clips don't.
constexpr int32_t c_offset = FlashDisplayList::DepthOffset;

// Rows come out in the order of the layers, ascending by key, so a comparison with a Layers value
// also checks the order. An instance without a name gives an empty string, which keeps it apart
// from the "-" of a layer with no instance.
Layers layersOf(const FlashSpriteInstance* clip)
{
	Layers layers;
	for (const auto& [depth, layer] : clip->getDisplayList().getLayers())
		layers.emplace_back(depth, layer.id, layer.instance ? layer.instance->getName() : L"-");
	return layers;
}

//! Shapes 1 to 8 in front of the tags: ten by ten twips each.
std::vector<Bytes> withShapes(std::vector<Bytes> tags)
{
	// The shapes have to be defined before the records that place them. The highest id gives the
	// colour byte 8 * 30 = 240; a ninth shape would give 270, which wraps to 14 in a uint8_t.
	std::vector<Bytes> all;
	for (uint16_t id = 1; id <= 8; ++id)
		all.push_back(rectangleShape(id, 0, 0, 10, 10, { uint8_t(id * 30), 0, 0, 255 }));
	all.insert(all.end(), tags.begin(), tags.end());
	return all;
}

// An empty name leaves the record's name unset instead of sending an empty one.
Bytes place(uint16_t depth, uint16_t id, const std::string& name = "")
{
	PlaceTag p;
	p.depth = depth;
	p.characterId = id;
	if (!name.empty())
		p.name = name;
	return placeObject(p);
}

Bytes placeAt(uint16_t depth, uint16_t id, int32_t x, int32_t y)
{
	PlaceTag p;
	p.depth = depth;
	p.characterId = id;
	// 0x10000 is 1.0 in 16.16 fixed point, so the matrix only translates, by x and y.
	p.matrix = Matrix{ 0x10000, 0x10000, 0, 0, x, y };
	return placeObject(p);
}

// Names no character, so it can only affect what the depth already holds. On an empty depth it
// leaves a layer with id 0 and no instance.
Bytes moveTo(uint16_t depth, int32_t x, int32_t y)
{
	PlaceTag p;
	p.depth = depth;
	p.move = true;
	p.matrix = Matrix{ 0x10000, 0x10000, 0, 0, x, y };
	return placeObject(p);
}

// With two frames, steps = 1 ends on frame 1 and steps = 2 wraps round to frame 0, which is how
// the replay cases get their replay.
struct TimelineCase
{
	const char* name;
	std::vector<Bytes> tags;
	uint16_t frameCount;
	//! Movie frames run; the root (playing) then shows frame steps modulo the frame count.
	int32_t steps;
	Layers expected;
	// Exact lines in order; a case that leaves this out requires that no warning appears.
	std::vector<std::wstring> warnings = {};
};

// What the root's display list holds after the timeline has run, frame records applied in order.
const TimelineCase c_timelines[] = {
	{ "places at depths in ascending order", withShapes({ place(3, 2, "b"), place(1, 1, "a"), showFrame() }), 1, 1,
		{ { 1 - c_offset, 1, L"a" }, { 3 - c_offset, 2, L"b" } } },
	{ "RemoveObject of another character removes nothing", withShapes({ place(3, 8), showFrame(), removeObject(7, 3), showFrame() }), 2, 1,
		{ { 3 - c_offset, 8, L"" } } },
	{ "RemoveObject of the character removes it", withShapes({ place(3, 8), showFrame(), removeObject(8, 3), showFrame() }), 2, 1, {} },
	{ "RemoveObject2 removes whatever is there", withShapes({ place(3, 8), place(4, 1), showFrame(), removeObject2(3), showFrame() }), 2, 1,
		{ { 4 - c_offset, 1, L"" } } },
	{ "a place record without character or move removes", withShapes({ place(3, 8), showFrame(), placeObject(PlaceTag{ 3 }), showFrame() }),
		2, 1, {} },
	{ "a different character replaces the instance", withShapes({ place(2, 5, "x"), showFrame(), place(2, 6), showFrame() }), 2, 1,
		{ { 2 - c_offset, 6, L"" } } },
	{ "an unknown character keeps the layer", withShapes({ place(2, 5, "x"), showFrame(), place(2, 99, "renamed"), showFrame() }), 2, 1,
		{ { 2 - c_offset, 5, L"renamed" } }, { L"Unable to find character 99 in dictionary" } },
	{ "a move on an empty depth leaves an empty layer", withShapes({ place(1, 1), showFrame(), moveTo(6, 10, 10), showFrame() }), 2, 1,
		{ { 1 - c_offset, 1, L"" }, { 6 - c_offset, 0, L"-" } } },
	{ "the replay after the last frame drops later layers and brings earlier ones back",
		withShapes({ place(1, 1), showFrame(), removeObject2(1), place(2, 2), showFrame() }), 2, 2, { { 1 - c_offset, 1, L"" } } },
	{ "the replay drops the empty layer a move left", withShapes({ place(1, 1), showFrame(), moveTo(6, 10, 10), showFrame() }), 2, 2,
		{ { 1 - c_offset, 1, L"" } } },
};

class TimelineTest : public testing::TestWithParam<TimelineCase>
{
};

TEST_P(TimelineTest, DisplayListHoldsTheLayers)
{
	const TimelineCase& c = GetParam();
	PlayedMovie played(movieOfFrames(c.tags, c.frameCount));
	std::vector<std::wstring> warnings;
	for (int32_t i = 0; i < c.steps; ++i)
	{
		played.step();
		// The warnings have to be gathered after each step, because played.warnings holds just the
		// lines of the latest one.
		warnings.insert(warnings.end(), played.warnings.begin(), played.warnings.end());
	}
	// The frame the root moved to shows at the next update: run it without a movie frame.
	{
		// This update runs outside step(), so its warnings need a capture of their own. In the
		// unknown character case the single step only moves to frame 1, and the line about
		// character 99 is logged here.
		korvane::test::LogCapture warningLines(log::warning);
		played.root()->updateDisplayList();
		const Lines lines = warningLines.lines();
		warnings.insert(warnings.end(), lines.begin(), lines.end());
	}
	EXPECT_EQ(layersOf(played.root()), c.expected);
	EXPECT_EQ(warnings, c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Records, TimelineTest, testing::ValuesIn(c_timelines), caseName<TimelineCase>);

// A timeline that places a character its movie lacks on every loop says so once; the repeats are only counted.
TEST(DisplayListTest, AMissingCharacterIsReportedOncePerMovie)
{
	// Thirty steps over three frames make ten loops, each reaching the record for character 99.
	// One of them is reported and the rest are held back, so the bound of 5 below leaves room.
	PlayedMovie played(movieOfFrames(withShapes({ place(2, 5), showFrame(), place(2, 99), showFrame(), removeObject2(2), showFrame() }), 3));
	std::vector<std::wstring> warnings;
	for (int32_t i = 0; i < 30; ++i)
	{
		played.step();
		warnings.insert(warnings.end(), played.warnings.begin(), played.warnings.end());
	}
	EXPECT_EQ(warnings, std::vector<std::wstring>{ L"Unable to find character 99 in dictionary" });
	EXPECT_GE(played.root()->getContext()->getWarnings().getHeldBack(), 5u);
}

}

TEST(DisplayListTest, ReplacingKeepsThePositionAndReplacingTheSameCharacterKeepsTheInstance)
{
	// Runs s.mark = 7 in the first frame. The member lives on the instance, so finding it later
	// shows that the clip was not made anew.
	Asm mark;
	mark.push({ Asm::str("s") }).op(op::GetVariable).push({ Asm::str("mark"), Asm::num(7) }).op(op::SetMember);
	PlaceTag sprite;
	sprite.depth = 4;
	sprite.characterId = 20;
	sprite.name = "s";
	PlaceTag again = sprite;
	again.name = "renamed";
	PlayedMovie played(movieOfFrames(withShapes({
		defineSprite(20, 1, { showFrame() }),
		placeAt(2, 5, 100, 200), place(4, 20, "s"), doActions(mark), showFrame(),
		place(2, 6), placeObject(again), showFrame(), showFrame() }), 3));
	played.step();
	FlashSpriteInstance* clip = played.clip({ L"s" });
	ASSERT_TRUE(clip);
	played.step();
	played.step();
	// at() throws if the layer is gone, so a lost layer fails the test here.
	const FlashDisplayList::Layer& replaced = played.root()->getDisplayList().getLayers().at(2 - c_offset);
	EXPECT_EQ(replaced.id, 6);
	// The record that brought in shape 6 has no matrix; the 100 and 200 come from the placement of
	// shape 5.
	EXPECT_EQ(replaced.instance->getTransform(), Matrix33(1, 0, 100, 0, 1, 200, 0, 0, 1));
	// The same character again: the instance and its script members stay, the record's name is applied.
	EXPECT_EQ(played.clip({ L"renamed" }), clip);
	ActionValue markValue;
	EXPECT_TRUE(clip->getMember(L"mark", markValue));
	EXPECT_EQ(markValue.asNumber(), 7.0f);
}

TEST(DisplayListTest, ScriptPlacedClipsSurviveTheReplay)
{
	// Frame 0 attaches "Thing" at depth 5 once (the flag s); frame 1 places shape 2 at depth 2.
	Asm attach;
	// While done is undefined, Not yields true and the script runs this.attachMovie("Thing",
	// "attached", 5), its arguments pushed last to first and followed by their count, 3. It then
	// sets done, so later passes through frame 0 jump straight to the end. Without the flag each
	// replay would attach the clip again and hide whether the first one survived.
	attach.push({ Asm::str("done") }).op(op::GetVariable).op(op::Not).ifTrue("attach").jump("end").label("attach")
		.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable)
		.push({ Asm::num(5), Asm::str("attached"), Asm::str("Thing"), Asm::num(3), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop).label("end");
	PlayedMovie played(movieOfFrames(withShapes({
		defineSprite(20, 1, { showFrame() }), exportAssets({ { 20, "Thing" } }),
		place(1, 1), doActions(attach), showFrame(), place(2, 2), showFrame() }), 2));
	played.step();
	played.root()->updateDisplayList();
	EXPECT_EQ(layersOf(played.root()), (Layers{ { 1 - c_offset, 1, L"" }, { 2 - c_offset, 2, L"" }, { 5, 20, L"attached" } }));
	// Back to frame 0: shape 2 goes, the attached clip stays.
	played.step();
	played.root()->updateDisplayList();
	EXPECT_EQ(layersOf(played.root()), (Layers{ { 1 - c_offset, 1, L"" }, { 5, 20, L"attached" } }));
	// The attached clip at 5 is the highest layer, so the next free depth is 5 + 1.
	EXPECT_EQ(played.root()->getDisplayList().getNextHighestDepth(), 6);
}

// The MovieClip members that change depths, run on a root with the clips "a" (depth 1, id 40001)
// and "b" (depth 2, id 40002) that createEmptyMovieClip made.
struct DepthCase
{
	const char* name;
	// Appends its actions after those that create "a" and "b", so both clips exist when it runs.
	std::function<void(Asm&)> script;
	Layers expected;
	Lines traces;
};

//! clip.method(args...), its result left on the stack.
Asm& callOn(Asm& a, const char* clip, const char* method, std::initializer_list<Asm::Item> args)
{
	// Arguments go on the stack last to first, then their count, the object and the method name.
	// For createEmptyMovieClip("e", 3) on this the pushes are 3, "e", 2, this, and the name.
	const std::vector<Asm::Item> items(args);
	for (auto it = items.rbegin(); it != items.rend(); ++it)
		a.push({ *it });
	a.push({ Asm::num(float(items.size())), Asm::str(clip) }).op(op::GetVariable).push({ Asm::str(method) }).op(op::CallMethod);
	return a;
}

//! Traces the name of the clip on the stack.
Asm& traceName(Asm& a)
{
	return a.push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace);
}

const DepthCase c_depthCases[] = {
	{ "createEmptyMovieClip", [](Asm& a) {
		traceName(callOn(a, "this", "createEmptyMovieClip", { Asm::str("e"), Asm::num(3) }));
		// A created clip's id is 40000 plus the depth, kept in 16 bits: 25536 gives 65536, which
		// wraps to 0. Depth -1 likewise becomes the key 65535 with id 39999.
		traceName(callOn(a, "this", "createEmptyMovieClip", { Asm::str("z"), Asm::num(25536) }));
		traceName(callOn(a, "this", "createEmptyMovieClip", { Asm::str("m"), Asm::num(-1) }));
		// A call without a depth returns undefined and adds no layer.
		callOn(a, "this", "createEmptyMovieClip", { Asm::str("few") }).op(op::Trace); },
		{ { 1, 40001, L"a" }, { 2, 40002, L"b" }, { 3, 40003, L"e" }, { 25536, 0, L"z" }, { 65535, 39999, L"m" } },
		{ L"e", L"z", L"m", L"undefined" } },
	{ "swapDepths with a depth", [](Asm& a) { callOn(a, "a", "swapDepths", { Asm::num(7) }).op(op::Pop); },
		{ { 1, 0, L"-" }, { 2, 40002, L"b" }, { 7, 40001, L"a" } }, {} },
	{ "swapDepths with a clip", [](Asm& a) {
		// The argument must be the clip itself, not its name. callOn pushes only literal items, so
		// this call is put together by hand.
		a.push({ Asm::str("b") }).op(op::GetVariable);
		a.push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable).push({ Asm::str("swapDepths") }).op(op::CallMethod).op(op::Pop); },
		{ { 1, 40002, L"b" }, { 2, 40001, L"a" } }, {} },
	{ "duplicateMovieClip", [](Asm& a) { callOn(a, "a", "duplicateMovieClip", { Asm::str("copy"), Asm::num(9) }).op(op::Trace); },
		{ { 1, 40001, L"a" }, { 2, 40002, L"b" }, { 9, 40001, L"copy" } }, { L"undefined" } },
	{ "removeMovieClip", [](Asm& a) { callOn(a, "b", "removeMovieClip", {}).op(op::Pop); }, { { 1, 40001, L"a" } }, {} },
	{ "getDepth and getNextHighestDepth", [](Asm& a) {
		callOn(a, "b", "getDepth", {}).op(op::Trace);
		callOn(a, "this", "getNextHighestDepth", {}).op(op::Trace);
		// Each clip counts in its own list: "a" holds nothing and answers 0, while the root, with
		// "b" at 2, answers 3.
		callOn(a, "a", "getNextHighestDepth", {}).op(op::Trace);
		callOn(a, "_root", "getDepth", {}).op(op::Trace); },
		{ { 1, 40001, L"a" }, { 2, 40002, L"b" } }, { L"2", L"3", L"0", L"undefined" } },
	// A depth beyond the range goes to its largest value, and no depth lies above that one.
	{ "getNextHighestDepth above the largest depth", [](Asm& a) {
		callOn(a, "b", "swapDepths", { Asm::num(3e9f) }).op(op::Pop);
		// A float can't hold 2147483647 exactly and rounds it to 2147483648, so the result is
		// compared with a lower bound instead of being traced.
		callOn(a, "this", "getNextHighestDepth", {}).push({ Asm::num(2147483000.0f) }).op(op::Greater).op(op::Trace); },
		{ { 1, 40001, L"a" }, { 2, 0, L"-" }, { INT32_MAX, 40002, L"b" } }, { L"true" } },
};

class DepthTest : public testing::TestWithParam<DepthCase>
{
};

TEST_P(DepthTest, ScriptDepthOperations)
{
	const DepthCase& c = GetParam();
	Asm script;
	callOn(script, "this", "createEmptyMovieClip", { Asm::str("a"), Asm::num(1) }).op(op::Pop);
	callOn(script, "this", "createEmptyMovieClip", { Asm::str("b"), Asm::num(2) }).op(op::Pop);
	c.script(script);
	PlayedMovie played(movieOfFrames({ doActions(script), showFrame() }, 1));
	EXPECT_EQ(played.step(), c.traces);
	EXPECT_EQ(layersOf(played.root()), c.expected);
	// Errors are accepted only in the case that also calls createEmptyMovieClip with too few
	// arguments. The std::string makes this a comparison of text, not of pointers.
	EXPECT_TRUE(played.errors.empty() || std::string(c.name) == "createEmptyMovieClip");
}

INSTANTIATE_TEST_SUITE_P(Members, DepthTest, testing::ValuesIn(c_depthCases), caseName<DepthCase>);

TEST(DisplayListTest, ListOperations)
{
	Ref<FlashDisplayList> list = new FlashDisplayList(nullptr);
	EXPECT_EQ(list->getNextHighestDepth(), 0);
	list->showObject(-16383, 1, nullptr);
	list->showObject(-16380, 1, nullptr);
	// Layers without an instance count too, but the answer never falls below 0: -16380 + 1 is
	// negative and gives 0.
	EXPECT_EQ(list->getNextHighestDepth(), 0);
	list->showObject(10, 1, nullptr);
	EXPECT_EQ(list->getNextHighestDepth(), 11);
	list->showObject(INT32_MAX - 1, 1, nullptr);
	EXPECT_EQ(list->getNextHighestDepth(), INT32_MAX);
	list->showObject(INT32_MAX, 1, nullptr);
	// The answer stays at the largest value, since one more would overflow int32_t.
	EXPECT_EQ(list->getNextHighestDepth(), INT32_MAX);

	// Swapping a filled and an empty depth moves the contents and leaves an empty layer.
	Ref<FlashSprite> sprite = new FlashSprite(3, 0);
	Ref<FlashCharacterInstance> one = sprite->createInstance(nullptr, nullptr);
	Ref<FlashCharacterInstance> two = sprite->createInstance(nullptr, nullptr);
	one->setName(L"same");
	two->setName(L"same");
	list->showObject(20, 3, two);
	list->showObject(4, 3, one);
	// Both clips have this name and the one at 20 was shown first, so the lower depth decides and
	// not the order of placement.
	EXPECT_EQ(list->findByName(L"same")->first, 4);
	EXPECT_EQ(list->getObjectDepth(two), 20);
	list->swap(20, 30);
	EXPECT_EQ(list->getObjectDepth(two), 30);
	EXPECT_FALSE(list->getLayers().at(20).instance);
	EXPECT_TRUE(list->getLayers().at(20).immutable == false);
	list->removeObject(one);
	// 0 is the answer for an instance that no layer holds. The removal goes by instance, so the
	// other clip of the same name stays.
	EXPECT_EQ(list->getObjectDepth(one), 0);
	EXPECT_TRUE(one->isRemoved());
	EXPECT_FALSE(two->isRemoved());
}
