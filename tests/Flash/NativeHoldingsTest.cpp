#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/Action/Classes/AsMouse.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Transform.h"
#include "Flash/Action/Classes/Tween.h"
#include "Flash/FlashButton.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Action/ActionTestUtilities.h"
#include "HangingScripts.h"
#include "LeftoverSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::test::callMethod;

// What native objects hold of script objects (listener lists, clips' layers, parents and masks,
// buttons' states, transforms' instances) is seen by the collection of cycles; and what a movie
// leaves behind of its Key, Mouse and tweens keeps nothing a later movie hangs on it.

namespace
{

//! Pushes the variable's value.
Asm& pushVar(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes Object.prototype.
Asm& pushObjectPrototype(Asm& a)
{
	return pushVar(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember);
}

//! The shared Object prototype.
ActionObject* objectPrototype()
{
	ActionValue prototype;
	return AsObject::getInstance()->getLocalMember(L"prototype", prototype) ? prototype.getObject() : nullptr;
}

//! The character id of the sprite the cases' clips are made of.
constexpr uint16_t c_spriteId = 3;

/*! A context whose movie defines an empty sprite, made outside any context's scope, as the movie
 * reader makes it.
 */
struct ClipContext
{
	ClipContext()
	:	sprite(new FlashSprite(c_spriteId, 0))
	,	button(new FlashButton(c_spriteId + 1))
	,	movie(new FlashMovie(SwfRect{ 0, 0, 2000, 2000 }, new FlashSprite(0, 30)))
	{
		movie->defineCharacter(c_spriteId, sprite);
		FlashButton::ButtonLayer layer;
		layer.state = FlashButton::SmUp;
		layer.characterId = c_spriteId;
		button->addButtonLayer(layer);
		context = new ActionContext(movie, nullptr, nullptr);
	}

	//! A clip of the sprite, made in the context's scope.
	Ref<FlashSpriteInstance> clip(FlashCharacterInstance* parent) const
	{
		Ref<FlashCharacterInstance> made = sprite->createInstance(context, parent);
		return Ref<FlashSpriteInstance>(checkedCast<FlashSpriteInstance>(made.ptr()));
	}

	Ref<FlashSprite> sprite;
	//! Of one layer, showing the sprite when up.
	Ref<FlashButton> button;
	Ref<FlashMovie> movie;
	Ref<ActionContext> context;
};

struct NativeCycleCase
{
	const char* name;
	//! Made in the context's scope: objects that hold one another, the cycle closed through a native reference; one of them.
	std::function<Ref<ActionObject>(const ClipContext& clips)> make;
};

const NativeCycleCase c_nativeCycleCases[] = {
	// key.addListener(o); o.k = key: only Key's list holds o.
	{ "a Key listening to an object that names it", [](const ClipContext& clips) {
		Ref<AsKey> key = AsKey::create();
		Ref<ActionObject> o = new ActionObject();
		o->setMember(L"k", ActionValue(key));
		callMethod(clips.context, key, L"addListener", { ActionValue(o) });
		return Ref<ActionObject>(key); } },
	{ "a Mouse listening to an object that names it", [](const ClipContext& clips) {
		Ref<AsMouse> mouse = AsMouse::create();
		Ref<ActionObject> o = new ActionObject();
		o->setMember(L"m", ActionValue(mouse));
		callMethod(clips.context, mouse, L"addListener", { ActionValue(o) });
		return Ref<ActionObject>(mouse); } },
	// A child on its parent's layer, naming its parent: no member in the cycle.
	{ "a clip holding a child on its layers", [](const ClipContext& clips) {
		Ref<FlashSpriteInstance> parent = clips.clip(nullptr);
		parent->getDisplayList().showObject(1, c_spriteId, clips.clip(parent));
		return Ref<ActionObject>(parent); } },
	// A clip masked by its own child, which is on no layer.
	{ "a clip masked by its child", [](const ClipContext& clips) {
		Ref<FlashSpriteInstance> parent = clips.clip(nullptr);
		EXPECT_TRUE(parent->setMask(clips.clip(parent)));
		return Ref<ActionObject>(parent); } },
	// The instance of a button's state names the button as its parent.
	{ "a button and the instance of its state", [](const ClipContext& clips) {
		return Ref<ActionObject>(clips.button->createInstance(clips.context, nullptr)); } },
	// clip.t = new Transform(clip)
	{ "a transform of a clip that names it", [](const ClipContext& clips) {
		Ref<FlashSpriteInstance> clip = clips.clip(nullptr);
		clip->setMember(L"t", ActionValue(Ref<Transform>(new Transform(clip))));
		return Ref<ActionObject>(clip); } },
};

class NativeCycleTest : public testing::TestWithParam<NativeCycleCase>
{
};

/* Key's and Mouse's listener lists, clips' layers, masks and parents, buttons' states and
 * transforms held their objects out of the collector's sight: a cycle through one of them was
 * held from elsewhere as far as the collection could tell, and lived for ever. Held, such a cycle
 * stays whole; let go of, the collection frees all of it.
 */
TEST_P(NativeCycleTest, ACycleThroughANativeReferenceGoesWhenLetGo)
{
	AsObject::getInstance();
	const ClipContext clips;
	Ref<ActionObject> held;
	{
		const ActionContext::ObjectScope scope(clips.context);
		held = GetParam().make(clips);
	}
	ASSERT_TRUE(held);
	const int32_t count = clips.context->getObjectCount();
	EXPECT_GE(count, 2);

	EXPECT_EQ(clips.context->collectCycles(), 0);
	EXPECT_EQ(clips.context->getObjectCount(), count);

	held = nullptr;
	EXPECT_EQ(clips.context->getObjectCount(), count);
	EXPECT_EQ(clips.context->collectCycles(), count);
	EXPECT_EQ(clips.context->getObjectCount(), 0);
	EXPECT_EQ(clips.context->getInstanceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Holders, NativeCycleTest, testing::ValuesIn(c_nativeCycleCases), caseName<NativeCycleCase>);

//! Objects of each play's cycle.
constexpr int32_t c_cycleLength = 5000;

//! Objects a play may leave without a cycle: what it put on the shared prototype, and what goes with it.
constexpr int32_t c_slack = 16;

struct HangingCase
{
	const char* name;
	Leaving leaving;
};

const HangingCase c_hangingCases[] = {
	{ "on its Key", Leaving::Key },
	{ "on its Mouse", Leaving::Mouse },
	{ "on its tween", Leaving::Tween },
};

//! Lets go of what the last play left on the shared prototype, and of what that held.
void clearSharedMember()
{
	if (ActionObject* prototype = objectPrototype())
		prototype->deleteMember(L"zk");
	settledLeftovers();
}

class LaterMovieTest : public testing::TestWithParam<HangingCase>
{
};

/* A movie that took the Key (the Mouse, a tween) an earlier movie left on a shared prototype and
 * hung its cycle on it kept that cycle for ever: the list or the tween held it out of the
 * collector's sight, and nothing let go of it once the earlier movie ended. Each play kept one
 * more. Now what an ended movie's Key, Mouse and tweens hold goes with it: after three plays the
 * contexts of all of them hold nothing but what the last left on the prototype.
 */
TEST_P(LaterMovieTest, ACycleHungOnWhatAnEndedMovieLeftIsFreed)
{
	const HangingCase& c = GetParam();
	const int32_t before = settledLeftovers();
	std::vector<Ref<ActionContext>> contexts;
	for (int32_t play = 0; play < 3; ++play)
	{
		PlayedMovie played(movieOfFrames({ hangingMovie(c.leaving, c_cycleLength), showFrame() }, 1));
		ASSERT_TRUE(stepUntil(played, [&] { return isDone(played); })) << play;
		contexts.push_back(played.player->getContext());
		EXPECT_GE(contexts.back()->getObjectCount(), c_cycleLength) << play;
	}
	EXPECT_LE(settledLeftovers(), before + c_slack);
	int32_t held = 0;
	for (const Ref<ActionContext>& context : contexts)
	{
		EXPECT_TRUE(context->hasEnded());
		held += context->getObjectCount();
	}
	EXPECT_LE(held, c_slack);
	clearSharedMember();
}

INSTANTIATE_TEST_SUITE_P(Holders, LaterMovieTest, testing::ValuesIn(c_hangingCases), caseName<HangingCase>);

/* The Key of a movie still playing holds what a later movie made its listener, however that later
 * movie ended: the listener may still be called. Once the movie of that Key ends, the listener and
 * all it reaches go.
 */
TEST(EndedMovieTest, AListenerOfAMovieStillPlayingGoesWhenThatMovieEnds)
{
	const int32_t before = settledLeftovers();
	// Object.prototype.zk = Key
	Asm leave;
	pushObjectPrototype(leave).push({ Asm::str("zk") });
	pushVar(leave, "Key").op(op::SetMember);
	auto keeper = std::make_unique<PlayedMovie>(movieOfFrames({ doActions(leave), showFrame() }, 1));
	keeper->step();

	Ref<ActionContext> later;
	{
		PlayedMovie played(movieOfFrames({ hangingMovie(Leaving::Key, c_cycleLength), showFrame() }, 1));
		ASSERT_TRUE(stepUntil(played, [&] { return isDone(played); }));
		later = played.player->getContext();
	}
	// The keeper's frames collect what the later movie left: its cycle is held by a live list.
	settle(*keeper);
	EXPECT_TRUE(later->hasEnded());
	EXPECT_GE(later->getObjectCount(), c_cycleLength);

	keeper = nullptr;
	EXPECT_LE(settledLeftovers(), before + c_slack);
	EXPECT_LE(later->getObjectCount(), c_slack);
	clearSharedMember();
}

/* A Key left by an ended movie takes no listener, and a tween left by one plays no more, whatever
 * a later movie asks of them: nothing could call the listener or move the tween.
 */
TEST(EndedMovieTest, WhatAnEndedMovieLeftTakesNothingMore)
{
	// Object.prototype.zk = Key; Object.prototype.zt = a new tween.
	Asm leave;
	pushObjectPrototype(leave).push({ Asm::str("zk") });
	pushVar(leave, "Key").op(op::SetMember);
	pushObjectPrototype(leave).push({ Asm::str("zt") });
	pushNewTween(leave).op(op::SetMember);
	Ref<ActionContext> ended;
	{
		PlayedMovie played(movieOfFrames({ doActions(leave), showFrame() }, 1));
		played.step();
		ended = played.player->getContext();
		ASSERT_EQ(ended->getFrameListeners().size(), 1u);
	}
	EXPECT_TRUE(ended->hasEnded());
	EXPECT_EQ(ended->getFrameListeners().size(), 0u);
	ActionValue key, tween;
	ASSERT_TRUE(objectPrototype()->getLocalMember(L"zk", key));
	ASSERT_TRUE(objectPrototype()->getLocalMember(L"zt", tween));
	ASSERT_TRUE(checkedCast<Tween>(static_cast<Object*>(tween.getObject())));
	EXPECT_FALSE(checkedCast<Tween>(static_cast<Object*>(tween.getObject()))->isPlaying());
	const auto references = [&] {
		int32_t count = 0;
		key.getObject()->visitReferences([&](const ActionObject*) { ++count; });
		return count;
	};
	const int32_t keyReferences = references();

	// o = {}; Object.prototype.zk.addListener(o); Object.prototype.zt.start(); Object.prototype.zt.continueTo(5, 1);
	Asm later;
	later.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	pushVar(later, "o").push({ Asm::num(1) });
	pushObjectPrototype(later).push({ Asm::str("zk") }).op(op::GetMember).push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	later.push({ Asm::num(0) });
	pushObjectPrototype(later).push({ Asm::str("zt") }).op(op::GetMember).push({ Asm::str("start") }).op(op::CallMethod).op(op::Pop);
	later.push({ Asm::num(1), Asm::num(5), Asm::num(2) });
	pushObjectPrototype(later).push({ Asm::str("zt") }).op(op::GetMember).push({ Asm::str("continueTo") }).op(op::CallMethod).op(op::Pop);
	{
		PlayedMovie played(movieOfFrames({ doActions(later), showFrame() }, 1));
		played.step();
		played.step();
		EXPECT_EQ(played.warnings, Lines{});
		EXPECT_EQ(references(), keyReferences);
		EXPECT_FALSE(checkedCast<Tween>(static_cast<Object*>(tween.getObject()))->isPlaying());
		EXPECT_EQ(ended->getFrameListeners().size(), 0u);
	}
	key = ActionValue();
	tween = ActionValue();
	objectPrototype()->deleteMember(L"zt");
	clearSharedMember();
}

/*! c = {}; first = c; then c = {next: c, a: [c, c, c]} until there are as many objects as asked,
 * then first.next = c: a cycle of objects and arrays that the movie's teardown leaves to be
 * collected.
 */
Bytes cycleOfObjectsAndArrays(int32_t links)
{
	Asm a;
	a.push({ Asm::str("c"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	pushVar(a.push({ Asm::str("first") }), "c").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.label("loop");
	pushVar(a, "n").push({ Asm::num(float(links)) }).op(op::Less2).op(op::Not).ifTrue("built");
	a.push({ Asm::str("c"), Asm::str("next") });
	pushVar(a, "c").push({ Asm::str("a") });
	pushVar(pushVar(pushVar(a, "c"), "c"), "c").push({ Asm::num(3) }).op(op::InitArray);
	a.push({ Asm::num(2) }).op(op::InitObject).op(op::SetVariable);
	pushVar(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	pushVar(pushVar(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	return doActions(a);
}

/* The collection of a large movie's cycles grew its lists as it went, copying them again and again
 * (40% of a teardown at the bounds): each is now sized once. Movies small enough to be collected at
 * their end and large enough to be left to the frames after, and a collection of a context that
 * goes on, finding everything kept and then everything garbage, grow none of them.
 */
TEST(CollectionSizeTest, ACollectionGrowsNoneOfItsLists)
{
	const uint64_t regrowths = ActionContext::getCollectionRegrowths();
	for (const int32_t links : { 2000, 15000 })
	{
		Ref<ActionContext> context;
		{
			PlayedMovie played(movieOfFrames({ cycleOfObjectsAndArrays(links), showFrame() }, 1));
			played.step();
			ASSERT_TRUE(isDone(played)) << links;
			context = played.player->getContext();
			EXPECT_GE(context->getObjectCount(), 2 * links) << links;
		}
		settledLeftovers();
		EXPECT_EQ(context->getObjectCount(), 0) << links;
	}

	AsObject::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionObject> first;
	{
		const ActionContext::ObjectScope scope(context);
		first = new ActionObject();
		Ref<ActionObject> link = first;
		for (int32_t i = 1; i < 20000; ++i)
		{
			Ref<ActionObject> next = new ActionObject();
			next->setMember(L"next", ActionValue(link));
			link = next;
		}
		first->setMember(L"next", ActionValue(link));
	}
	EXPECT_EQ(context->collectCycles(), 0);
	first = nullptr;
	EXPECT_EQ(context->collectCycles(), 20000);
	EXPECT_EQ(context->getObjectCount(), 0);
	EXPECT_EQ(ActionContext::getCollectionRegrowths(), regrowths);
}

}
