#include <gtest/gtest.h>

#include <cstring>
#include "Flash/Action/ActionVM1.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// Untrusted movies that would recurse, divide by zero, touch removed clips or loop a frame
// without end: each plays its frames, saying what it refused.

namespace
{

constexpr int32_t c_longRun = 1000;

Bytes place(uint16_t depth, uint16_t id, const std::string& name = "", std::vector<ClipAction> clipActions = {})
{
	PlaceTag p;
	p.depth = depth;
	p.characterId = id;
	if (!name.empty())
		p.name = name;
	p.clipActions = std::move(clipActions);
	return placeObject(p);
}

//! Deepest nesting below the clip: 0 for a clip without child clips.
int32_t nestingBelow(const FlashSpriteInstance* clip)
{
	int32_t deepest = 0;
	for (const auto& [depth, layer] : clip->getDisplayList().getLayers())
	{
		if (const FlashSpriteInstance* child = checkedCast<FlashSpriteInstance>(layer.instance.ptr()))
			deepest = std::max(deepest, 1 + nestingBelow(child));
	}
	return deepest;
}

int32_t clipsBelow(const FlashSpriteInstance* clip)
{
	int32_t count = 0;
	for (const auto& [depth, layer] : clip->getDisplayList().getLayers())
	{
		if (const FlashSpriteInstance* child = checkedCast<FlashSpriteInstance>(layer.instance.ptr()))
			count += 1 + clipsBelow(child);
	}
	return count;
}

//! Plays the frames; the warnings and errors of all of them.
Lines playFrames(PlayedMovie& played, int32_t count)
{
	Lines lines;
	for (int32_t i = 0; i < count; ++i)
	{
		played.step();
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
		lines.insert(lines.end(), played.errors.begin(), played.errors.end());
		played.player->renderFrame();
	}
	return lines;
}

Ref<ActionScript> scriptOf(const Asm& program)
{
	const Bytes bytes = Asm(program).end().code();
	Ref<ActionScript> script = new ActionScript(uint32_t(bytes.size()));
	std::memcpy(script->getCode(), bytes.data(), bytes.size());
	return script;
}

}

TEST(MovieBoundsTest, SelfPlacingSpritesStopAtTheNestingLimit)
{
	// Sprite 30 places itself; 31 and 32 place each other.
	PlayedMovie direct(movieOfFrames({ defineSprite(30, 1, { place(1, 30), showFrame() }), place(1, 30, "chain"), showFrame() }, 1));
	PlayedMovie cycle(movieOfFrames({ defineSprite(31, 1, { place(1, 32), showFrame() }), defineSprite(32, 1, { place(1, 31), showFrame() }),
		place(1, 31, "chain"), showFrame() }, 1));
	for (PlayedMovie* played : { &direct, &cycle })
	{
		EXPECT_EQ(played->errors.size(), 0u);
		EXPECT_EQ(nestingBelow(played->root()), FlashSprite::MaxInstanceDepth - 1);
		EXPECT_TRUE(playFrames(*played, c_longRun).empty());
	}
}

TEST(MovieBoundsTest, SelfPlacingSpritesThatBranchStopAtTheInstanceLimit)
{
	// Sprite 33 places itself twice: the tree would double at every level.
	korvane::test::LogCapture warnings(log::warning);
	PlayedMovie played(movieOfFrames({ defineSprite(33, 1, { place(1, 33), place(2, 33), showFrame() }), place(1, 33), showFrame() }, 1));
	EXPECT_EQ(warnings.lines(), (Lines{ L"Unable to place sprite 33; clips nested deeper than 64 levels",
		L"Unable to place sprite 33; more than 32768 instances in the movie" }));
	EXPECT_LE(clipsBelow(played.root()), FlashSprite::MaxInstanceCount);
	EXPECT_TRUE(playFrames(played, 3).empty());
}

TEST(MovieBoundsTest, TheNestingLimitIsReportedWhenItIsReached)
{
	korvane::test::LogCapture warnings(log::warning);
	PlayedMovie played(movieOfFrames({ defineSprite(30, 1, { place(1, 30), showFrame() }), place(1, 30), showFrame() }, 1));
	EXPECT_EQ(warnings.lines(), Lines{ L"Unable to place sprite 30; clips nested deeper than 64 levels" });
}

// Sprites without frames play as one empty frame: every jump, label and frame number lands on it.
TEST(MovieBoundsTest, FramelessSpritesPlayAsOneEmptyFrame)
{
	Asm jumps;
	auto call = [&](const char* method, std::initializer_list<Asm::Item> args) {
		const std::vector<Asm::Item> items(args);
		for (auto it = items.rbegin(); it != items.rend(); ++it)
			jumps.push({ *it });
		jumps.push({ Asm::num(float(items.size())), Asm::str("none") }).op(op::GetVariable).push({ Asm::str(method) })
			.op(op::CallMethod).op(op::Pop);
	};
	call("gotoAndPlay", { Asm::num(5) });
	call("gotoAndStop", { Asm::num(-1) });
	call("gotoAndPlay", { Asm::str("nolabel") });
	call("nextFrame", {});
	call("prevFrame", {});
	call("play", {});
	call("attachMovie", { Asm::str("Empty"), Asm::str("e"), Asm::num(3) });
	jumps.push({ Asm::str("none") }).op(op::GetVariable).push({ Asm::str("_currentframe"), Asm::num(10) }).op(op::SetMember)
		.push({ Asm::str("none") }).op(op::GetVariable).push({ Asm::str("_currentframe") }).op(op::GetMember).op(op::Trace);

	// The clip's own enter-frame event acts on it with the frame actions.
	Asm own;
	own.push({ Asm::num(7) }).gotoFrame2(true).gotoFrame(9).op(op::NextFrame).op(op::PreviousFrame)
		.push({ Asm::str(""), Asm::num(4) }).op(op::GetProperty).op(op::Trace)
		.push({ Asm::str(""), Asm::num(5) }).op(op::GetProperty).op(op::Trace);

	Ref<FlashSprite> frameless = new FlashSprite(40, 0);
	Ref<FlashFrame> frame = new FlashFrame();
	FlashFrame::PlaceObject placed;
	placed.flags = FlashFrame::PlaceObject::PfHasCharacter | FlashFrame::PlaceObject::PfHasName | FlashFrame::PlaceObject::PfHasClipActions;
	placed.depth = 1;
	placed.characterId = 40;
	placed.name = L"none";
	placed.events.push_back({ 2, scriptOf(own) });
	frame->placeObject(placed);
	frame->addActionScript(scriptOf(jumps));
	Ref<FlashSprite> root = new FlashSprite(0, 30);
	root->addFrame(frame);
	Ref<FlashMovie> movie = new FlashMovie(SwfRect{ 0, 0, 1000, 1000 }, root);
	movie->defineCharacter(40, frameless);
	movie->setExport(L"Empty", 40);

	Ref<RecordingDisplayRenderer> renderer = new RecordingDisplayRenderer();
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(movie);
	for (int32_t i = 0; i < c_longRun; ++i)
	{
		korvane::test::LogCapture debug(log::debug);
		korvane::test::LogCapture warnings(log::warning);
		korvane::test::LogCapture errors(log::error);
		ASSERT_TRUE(player->progressFrame(1.0f / 30.0f));
		player->renderFrame();
		// The frame actions run once (the root has one frame); the clip's event every frame.
		const Lines expected = i == 0 ? Lines{ L"1", L"1", L"1" } : Lines{ L"1", L"1" };
		ASSERT_EQ(tracesIn(debug.lines()), expected) << "frame " << i;
		const Lines expectedWarnings = i == 0 ? Lines{ L"No such frame, \"nolabel\"" } : Lines{};
		ASSERT_EQ(warnings.lines(), expectedWarnings) << "frame " << i;
		ASSERT_TRUE(errors.lines().empty());
	}
	FlashSpriteInstance* clip = checkedCast<FlashSpriteInstance>(player->getMovieInstance()->getDisplayList().getLayers().begin()->second.instance.ptr());
	ASSERT_TRUE(clip);
	EXPECT_EQ(clip->getCurrentFrame(), 0u);
	EXPECT_EQ(clip->getFrameCount(), 1u);
	player->destroy();

	// A movie whose main timeline has no frames plays too, and the game's jumps find no label.
	Ref<FlashMovie> empty = new FlashMovie(SwfRect{ 0, 0, 100, 100 }, new FlashSprite(0, 30));
	Ref<FlashMoviePlayer> emptyPlayer = new FlashMoviePlayer(renderer);
	emptyPlayer->create(empty);
	for (int32_t i = 0; i < c_longRun; ++i)
	{
		emptyPlayer->gotoAndPlay(L"start");
		ASSERT_TRUE(emptyPlayer->progressFrame(1.0f / 30.0f));
		emptyPlayer->renderFrame();
	}
	EXPECT_EQ(emptyPlayer->getMovieInstance()->getCurrentFrame(), 0u);
	emptyPlayer->destroy();
}

namespace
{

/*! Clips that remove themselves or others while they run: by their frame actions (and then call
 * unloadMovie, which does nothing), by a child that removes its parent, by onEnterFrame, by a
 * load event, and a clip removed by a sibling before its turn. The root has two frames, so every
 * other frame the timeline places them all again.
 */
Movie selfRemovingMovie()
{
	Asm victim = traced("victim frame");
	victim.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("unloadMovie") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("victim after") }).op(op::Trace);

	Asm killer = traced("killer frame");
	killer.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("_parent") }).op(op::GetMember)
		.push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop).push({ Asm::str("killer after") }).op(op::Trace);

	Asm self;
	self.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("onEnterFrame") })
		.defineFunction("", {}).push({ Asm::str("self enter") }).op(op::Trace)
			.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop)
			.push({ Asm::str("self gone") }).op(op::Trace)
		.endFunction().op(op::SetMember)
		.push({ Asm::str("self frame") }).op(op::Trace);

	Asm remover = traced("remover frame");
	remover.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("_parent") }).op(op::GetMember)
		.push({ Asm::str("b") }).op(op::GetMember).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop);

	Asm loader;
	loader.push({ Asm::num(0), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("loader load") }).op(op::Trace);

	return movieOfFrames({
		defineSprite(51, 1, { doActions(traced("child frame")), showFrame() }),
		defineSprite(50, 1, { place(1, 51, "child"), doActions(victim), showFrame() }),
		defineSprite(53, 1, { doActions(killer), showFrame() }),
		defineSprite(54, 1, { doActions(traced("sibling frame")), showFrame() }),
		defineSprite(52, 1, { place(1, 53, "killer"), place(2, 54, "sibling"), doActions(traced("family frame")), showFrame() }),
		defineSprite(56, 1, { doActions(self), showFrame() }),
		defineSprite(57, 1, { doActions(remover), showFrame() }),
		defineSprite(58, 1, { doActions(traced("b frame")), showFrame() }),
		defineSprite(59, 1, { doActions(traced("loader frame")), showFrame() }),
		place(1, 50, "victim", { { 2, code(traced("victim clip event")) } }),
		place(2, 52, "family", { { 2, code(traced("family clip event")) } }),
		place(3, 56, "self"),
		place(10, 57, "a"),
		place(11, 58, "b"),
		place(12, 59, "loader", { { 1, code(loader) } }),
		doActions(traced("root frame")), showFrame(), showFrame() }, 2);
}

}

// A removed clip is touched no more in that frame: neither its children, its clip events nor a walk that had it.
TEST(MovieBoundsTest, ClipsRemovedWhileTheyRunAreNotTouchedAgain)
{
	const Lines placed = { L"loader load", L"root frame", L"victim frame", L"victim after", L"family frame", L"killer frame", L"killer after",
		L"self frame" };
	Lines first = placed;
	first.push_back(L"remover frame");
	Lines again = placed;
	again.push_back(L"b frame");
	const Lines between = { L"self enter", L"self gone" };

	PlayedMovie played(selfRemovingMovie());
	EXPECT_EQ(played.step(), first);
	EXPECT_EQ(played.step(), between);
	// The remover ran its one frame already: b stays this time.
	EXPECT_EQ(played.step(), again);
	EXPECT_EQ(played.step(), between);
	EXPECT_EQ(played.step(), placed);
	for (int32_t i = 5; i < c_longRun; ++i)
	{
		ASSERT_EQ(played.step(), i % 2 == 0 ? placed : between) << "frame " << i;
		ASSERT_TRUE(played.warnings.empty() && played.errors.empty()) << "frame " << i;
		played.player->renderFrame();
	}
}

// One budget spans a whole movie frame: an endless loop in one clip stops that clip and every
// script after it in the frame, and the next frame runs again.
TEST(MovieBoundsTest, OneActionBudgetSpansTheWholeFrame)
{
	Asm endless;
	endless.push({ Asm::str("looping") }).op(op::Trace).label("loop").jump("loop");
	PlayedMovie played(movieOfFrames({
		defineSprite(60, 1, { doActions(endless), showFrame() }), defineSprite(61, 1, { doActions(traced("later clip")), showFrame() }),
		place(1, 60), place(2, 61), showFrame(), showFrame() }, 2));
	EXPECT_EQ(played.step(), Lines{ L"looping" });
	EXPECT_EQ(played.warnings, Lines{ L"Script stopped; more than 20000000 actions in one execution" });
}

TEST(MovieBoundsTest, TextWorkIsBoundedPerFrame)
{
	// Each clip doubles a text of 16 code units 15 times (to 512 Ki), which charges 1,048,544
	// units: one frame's budget covers 16 clips, and the 17th stops.
	Asm grow;
	grow.push({ Asm::str("s"), Asm::str("0123456789abcdef") }).op(op::SetVariable);
	for (int32_t i = 0; i < 15; ++i)
		grow.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).op(op::Add2).op(op::SetVariable);
	grow.push({ Asm::str("grown") }).op(op::Trace).push({ Asm::str("s"), Asm::str("") }).op(op::SetVariable);
	std::vector<Bytes> tags = { defineSprite(60, 1, { doActions(grow), showFrame() }) };
	for (uint16_t depth = 1; depth <= 20; ++depth)
		tags.push_back(place(depth, 60));
	tags.push_back(showFrame());
	PlayedMovie played(movieOfFrames(tags, 1));
	EXPECT_EQ(played.step().size(), 16u);
	EXPECT_EQ(played.warnings, Lines{ L"Script stopped; more than 16777216 units of text and array work in one execution" });
}

/*! Frames that loop for ever through costly actions: calls on a clip removed from the stage, calls
 * of a function that does not exist, setTarget to clips that are not there. Each frame's scripts
 * stop once the frame has run c_timeBudget seconds on the player's clock (here 1 ms passes at every
 * reading), and each warning line is written once for the whole movie, not once per call or frame.
 */
TEST(MovieBoundsTest, AFramesTimeIsBoundedWarningsIncluded)
{
	Asm setup;
	setup.push({ Asm::str("c"), Asm::num(1), Asm::str("c"), Asm::num(2), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::str("createEmptyMovieClip") }).op(op::CallMethod).op(op::SetVariable)
		.push({ Asm::num(0), Asm::str("c") }).op(op::GetVariable).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop);
	Asm endless;
	endless.label("loop")
		.push({ Asm::num(0), Asm::str("c") }).op(op::GetVariable).push({ Asm::str("play") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(0), Asm::str("c") }).op(op::GetVariable).push({ Asm::str("missing") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(0), Asm::str("nowhere") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("/gone") }).op(op::SetTarget2).push({ Asm::str("") }).op(op::SetTarget2)
		.jump("loop");
	PlayedMovie played(movieOfFrames({ doActions(setup), doActions(endless), showFrame(), doActions(endless), showFrame() }, 2));
	double now = 0.0;
	played.player->setClock([&now] { return now += 0.001; });

	for (int32_t frame = 0; frame < 4; ++frame)
	{
		const double start = now;
		played.step();
		EXPECT_TRUE(played.ran);
		// The budget's reading at its start, one reading at every action, the player's two.
		EXPECT_LE(now - start, ActionVM1::c_timeBudget + 0.0055) << "frame " << frame;
		EXPECT_GT(now - start, ActionVM1::c_timeBudget) << "frame " << frame;
		const Lines expected = frame == 0 ? Lines{ L"Undefined method \"missing\"", L"Undefined function \"nowhere\"",
			L"Script stopped; more than 100 ms of actions in one execution" } : Lines{};
		EXPECT_EQ(played.warnings, expected) << "frame " << frame;
	}
}
