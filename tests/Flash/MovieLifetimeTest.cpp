#include <functional>
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/FlashSprite.h"
#include "Action/ActionAssembler.h"
#include "RecordingDisplayRenderer.h"
#include "SwfTestSupport.h"
#include "SwfTimelineWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using Asm = korvane::test::ActionAssembler;
namespace op = korvane::test::op;

namespace
{

//! Trace lines of the debug log, without their "TRACE" frame.
std::vector<std::wstring> tracesOf(const std::vector<std::wstring>& lines)
{
	std::vector<std::wstring> traces;
	for (const std::wstring& line : lines)
	{
		if (line.rfind(L"TRACE \"", 0) == 0)
			traces.push_back(line.substr(7, line.size() - 8));
	}
	return traces;
}

/*! Reads the movie and runs its first frame's actions in a script context of its own, as a
 * player does; everything of the movie is released on return.
 */
void runFirstFrame(const Bytes& file)
{
	Ref<FlashMovie> movie = readMovie(file);
	ASSERT_TRUE(movie);
	Ref<ActionVM1> vm = new ActionVM1();
	Ref<ActionContext> context = new ActionContext(movie, vm, Ref<ActionGlobal>(new ActionGlobal()));
	Ref<ActionObject> self = new ActionObject();
	for (const Ref<ActionScript>& script : movie->getMovieClip()->getFrame(0)->getActionScripts())
	{
		ActionFrame frame(context, self, script->getCode(), script->getSize(), 4, nullptr, nullptr, script);
		vm->execute(&frame);
	}
}

}

// A function one movie stores on a class object shared by every movie outlives that movie: it
// keeps its code and constant pool, and a later movie still calls it.
TEST(MovieLifetimeTest, FunctionsOutliveTheirMovie)
{
	// f and f2 (DefineFunction and DefineFunction2) in a block without a constant pool, g in one with a pool.
	Asm first;
	first.push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("f") })
		.defineFunction("", {}).push({ Asm::str("from A") }).op(op::Trace).endFunction()
		.op(op::SetMember)
		.push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("f2") })
		.defineFunction2("", 2, 0, {}).push({ Asm::str("from A, 2") }).op(op::Trace).endFunction()
		.op(op::SetMember).end();
	Asm pooled;
	pooled.constantPool({ "Object", "prototype", "g", "from A's pool" })
		.push({ Asm::constant(0) }).op(op::GetVariable).push({ Asm::constant(1) }).op(op::GetMember).push({ Asm::constant(2) })
		.defineFunction("", {}).push({ Asm::constant(3) }).op(op::Trace).endFunction()
		.op(op::SetMember).end();
	runFirstFrame(file(movieOf({ doAction(actions(first.code())), doAction(actions(pooled.code())) })));

	Asm second;
	for (const char* name : { "f", "f2", "g" })
		second.push({ Asm::num(0), Asm::num(0), Asm::str("Object") }).op(op::NewObject).push({ Asm::str(name) }).op(op::CallMethod)
			.op(op::Pop);
	second.end();
	korvane::test::LogCapture debug(log::debug);
	runFirstFrame(file(movieOf({ doAction(actions(second.code())) })));
	EXPECT_EQ(tracesOf(debug.lines()), (std::vector<std::wstring>{ L"from A", L"from A, 2", L"from A's pool" }));
}

namespace
{

/*! Movie number i: its first frame puts a function on the shared Object prototype ("f" + i) and
 * calls the one the movie before it left there (f + (i - 1)); then it builds what ties a movie's
 * objects together: an interval, a Key listener that is a clip, onEnterFrame handlers, a clip
 * and the root that name themselves, two clips that mask each other, an attached exported
 * clip, and a clip that removes itself; it has 1 + i % 4 frames.
 */
Bytes numberedMovie(int32_t i)
{
	using korvane::flash::test::PlaceTag;
	const std::string own = "f" + std::to_string(i);
	const std::string previous = "f" + std::to_string(i - 1);

	Asm first;
	first.push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str(own) })
		.defineFunction("", {}).push({ Asm::str("from " + std::to_string(i)) }).op(op::Trace).endFunction().op(op::SetMember)
		.push({ Asm::num(0), Asm::num(0), Asm::str("Object") }).op(op::NewObject).push({ Asm::str(previous) }).op(op::CallMethod).op(op::Pop)
		.defineFunction("tick", {}).push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("me") }).op(op::GetMember).op(op::Pop).endFunction()
		.push({ Asm::num(1), Asm::str("tick"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("me"), Asm::str("this") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("root"), Asm::str("_root") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::str("me"), Asm::str("a") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::str("onEnterFrame") })
			.defineFunction("", {}).push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("_x") }).op(op::GetMember).op(op::Pop).endFunction()
		.op(op::SetMember)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("Key") }).op(op::GetVariable)
		.push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("b") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable)
		.push({ Asm::str("setMask") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("b") }).op(op::GetVariable)
		.push({ Asm::str("setMask") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(5), Asm::str("attached"), Asm::str("Piece"), Asm::num(3), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(0), Asm::str("gone") }).op(op::GetVariable).push({ Asm::str("removeMovieClip") }).op(op::CallMethod).op(op::Pop);

	auto clip = [](uint16_t depth, uint16_t id, const char* name) {
		PlaceTag p;
		p.depth = depth;
		p.characterId = id;
		p.name = name;
		return placeObject(p);
	};
	PlaceTag shape;
	shape.depth = 1;
	shape.characterId = 1;
	Movie movie;
	movie.frameCount = uint16_t(1 + i % 4);
	movie.tags = { rectangleShape(1, 0, 0, 20 + i, 20, { uint8_t(i), 0, 0, 255 }),
		defineSprite(20, 1, { placeObject(shape), showFrame() }), exportAssets({ { 20, "Piece" } }),
		clip(1, 20, "a"), clip(2, 20, "b"), clip(3, 20, "gone"), doAction(actions(first.code())), showFrame() };
	for (int32_t frame = 1; frame < movie.frameCount; ++frame)
		movie.tags.push_back(showFrame());
	return file(movie);
}

}

// The two-movie case as the game meets it: each movie played and released by a player in turn.
// A hundred different movies, each read, played, drawn and released before the next, leave
// nothing behind that a later one trips over (run under the address sanitizer, nor any leak).
TEST(MovieLifetimeTest, MoviesPlayedOneAfterAnother)
{
	for (int32_t i = 1; i <= 100; ++i)
	{
		korvane::test::LogCapture debug(log::debug);
		{
			Ref<RecordingDisplayRenderer> renderer = new RecordingDisplayRenderer();
			Ref<FlashMovie> movie = readMovie(numberedMovie(i));
			ASSERT_TRUE(movie) << i;
			Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
			player->create(movie);
			for (int32_t frame = 0; frame < 6; ++frame)
			{
				player->postKeyDown(32);
				player->progressFrame(1.0f / 30.0f);
				player->renderFrame();
			}
			Ref<FlashSpriteInstance> root = player->getMovieInstance();
			Ref<ActionContext> context = player->getContext();
			Ref<ActionObject> global = context->getGlobal();
			const FlashDisplayList& layers = root->getDisplayList();
			Ref<FlashCharacterInstance> a = layers.findByName(L"a")->second.instance;
			Ref<FlashCharacterInstance> b = layers.findByName(L"b")->second.instance;
			player->destroy();
			player = nullptr;
			movie = nullptr;
			// The movie's objects held one another (the global object names the root, clips name
			// themselves, mask each other and listen to Key). After the teardown only these holders
			// are left, and what the three clips hold: a and b their parent, each clip and its
			// display list the context. The context ended with the teardown: it let go of its global
			// object, and holds itself while its function on the shared prototype lives.
			EXPECT_EQ(a->getReferenceCount(), 1) << i;
			EXPECT_EQ(b->getReferenceCount(), 1) << i;
			EXPECT_EQ(root->getReferenceCount(), 3) << i;
			EXPECT_EQ(context->getInstanceCount(), 3) << i;
			EXPECT_TRUE(context->hasEnded()) << i;
			EXPECT_EQ(context->getReferenceCount(), 1 + 3 + 3 + 1) << i;
			EXPECT_EQ(global->getReferenceCount(), 1) << i;
		}
		// Frame 0's actions run again each time the timeline loops; a one-frame timeline runs them once.
		const int32_t frameCount = 1 + i % 4;
		const size_t runs = frameCount == 1 ? 1 : size_t((6 + frameCount - 1) / frameCount);
		if (i > 1)
		{
			EXPECT_EQ(tracesOf(debug.lines()), std::vector<std::wstring>(runs, L"from " + std::to_wstring(i - 1))) << i;
		}
	}
}

namespace
{

/*! Plays the first frame of a movie whose frame action is the script, lets the check look at the
 * player and its context, destroys and releases the player, and returns the context (null when the
 * movie could not be read).
 */
Ref<ActionContext> playFirstFrameAndDestroy(const Asm& script, const std::function<void(FlashMoviePlayer*, ActionContext*)>& check)
{
	Ref<RecordingDisplayRenderer> renderer = new RecordingDisplayRenderer();
	Ref<FlashMovie> movie = readMovie(file(movieOf({ doAction(actions(script.code())) })));
	if (!movie)
		return nullptr;
	Ref<FlashMoviePlayer> player = new FlashMoviePlayer(renderer);
	player->create(movie);
	player->progressFrame(1.0f / 30.0f);
	Ref<ActionContext> context = player->getContext();
	if (context)
		check(player, context);
	player->destroy();
	return context;
}

}

// Clips off the stage hold one another as well: a removed clip that a script gives a child (the
// child names it as parent, its display list holds the child), or a member naming itself. The
// teardown frees them with the rest; only the context, held here, is left.
TEST(MovieLifetimeTest, RemovedClipsAreFreedAtTeardown)
{
	auto call = [](Asm& a, const char* clip, const char* method, std::initializer_list<Asm::Item> args) -> Asm& {
		const std::vector<Asm::Item> items(args);
		for (auto it = items.rbegin(); it != items.rend(); ++it)
			a.push({ *it });
		return a.push({ Asm::num(float(items.size())), Asm::str(clip) }).op(op::GetVariable).push({ Asm::str(method) }).op(op::CallMethod);
	};
	// c = createEmptyMovieClip("c", 1); c.removeMovieClip(); c.createEmptyMovieClip("d", 1);
	// e = createEmptyMovieClip("e", 2); e.removeMovieClip(); e.self = e;
	Asm script;
	script.push({ Asm::str("c") });
	call(script, "this", "createEmptyMovieClip", { Asm::str("c"), Asm::num(1) }).op(op::SetVariable);
	call(script, "c", "removeMovieClip", {}).op(op::Pop);
	call(script, "c", "createEmptyMovieClip", { Asm::str("d"), Asm::num(1) }).op(op::Pop);
	script.push({ Asm::str("e") });
	call(script, "this", "createEmptyMovieClip", { Asm::str("e"), Asm::num(2) }).op(op::SetVariable);
	call(script, "e", "removeMovieClip", {}).op(op::Pop);
	script.push({ Asm::str("e") }).op(op::GetVariable).push({ Asm::str("self"), Asm::str("e") }).op(op::GetVariable).op(op::SetMember);
	script.end();

	Ref<ActionContext> context = playFirstFrameAndDestroy(script, [](FlashMoviePlayer* player, ActionContext* played) {
		// The root and the clips c, d and e; c and e are off the stage.
		EXPECT_EQ(played->getInstanceCount(), 4);
		EXPECT_EQ(player->getMovieInstance()->getDisplayList().getLayers().size(), 0u);
	});
	ASSERT_TRUE(context);
	EXPECT_EQ(context->getInstanceCount(), 0);
	EXPECT_EQ(context->getReferenceCount(), 1);
}

// Script objects that hold one another outlive every reference count: an array holding itself and
// a function naming itself on the root, a pair of objects no variable names any more, an array
// holding itself in a function's local variable, and an interval's target naming itself. The
// teardown frees them all.
TEST(MovieLifetimeTest, ScriptObjectsHoldingOneAnotherAreFreedAtTeardown)
{
	// a = [1]; a.push(a); function f() {} f.self = f; o = new Object(); p = new Object(); o.p = p; p.o = o;
	// delete o; delete p; function g() { var l = [1]; l.push(l); } g();
	// q = new Object(); q.me = q; q.tick = function() {}; setInterval(q, "tick", 1); delete q;
	Asm script;
	script.push({ Asm::str("a"), Asm::num(1), Asm::num(1) }).op(op::InitArray).op(op::SetVariable)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable)
		.push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop)
		.defineFunction("f", {}).endFunction()
		.push({ Asm::str("f") }).op(op::GetVariable).push({ Asm::str("self"), Asm::str("f") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("o"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("p"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("p"), Asm::str("p") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("p") }).op(op::GetVariable).push({ Asm::str("o"), Asm::str("o") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("o") }).op(op::Delete2).op(op::Pop).push({ Asm::str("p") }).op(op::Delete2).op(op::Pop)
		.defineFunction("g", {})
			.push({ Asm::str("l"), Asm::num(1), Asm::num(1) }).op(op::InitArray).op(op::DefineLocal)
			.push({ Asm::str("l") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("l") }).op(op::GetVariable)
			.push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop)
		.endFunction()
		.push({ Asm::num(0), Asm::str("g") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("q"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("q") }).op(op::GetVariable).push({ Asm::str("me"), Asm::str("q") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("q") }).op(op::GetVariable).push({ Asm::str("tick") }).defineFunction("", {}).endFunction().op(op::SetMember)
		.push({ Asm::num(1), Asm::str("tick"), Asm::str("q") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("q") }).op(op::Delete2).op(op::Pop)
		.end();

	// What the context makes for any movie: the global object with Key, Mouse and the global functions, and the root.
	int32_t own = 0;
	Asm empty;
	empty.end();
	ASSERT_TRUE(playFirstFrameAndDestroy(empty, [&own](FlashMoviePlayer*, ActionContext* played) { own = played->getObjectCount(); }));
	EXPECT_GT(own, 0);
	Ref<ActionContext> context = playFirstFrameAndDestroy(script, [own](FlashMoviePlayer*, ActionContext* played) {
		// a, f and its prototype, o, p, g and its prototype, l, q, tick and its prototype.
		EXPECT_EQ(played->getObjectCount(), own + 11);
	});
	ASSERT_TRUE(context);
	EXPECT_EQ(context->getObjectCount(), 0);
	EXPECT_EQ(context->getInstanceCount(), 0);
	EXPECT_EQ(context->getReferenceCount(), 1);
}
