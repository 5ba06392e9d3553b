#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/NativeMethodBinder.h"
#include "AttachScripts.h"
#include "FrameMargins.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::test::withinBound;

// The walks of a movie frame over its clips (display lists, pre-dispatch, input events, enter
// frame) end at the frame's deadline. What they did not reach waits for later frames and is
// neither lost nor done twice: input events arrive in the order they were posted, load events
// come once, and no frame of a clip's timeline is passed over unrun.

namespace
{

//! Seconds a call of the native "spend" moves the interpreter's clock on: four calls pass a frame's 0.1 s.
constexpr double c_spent = 0.03;

//! The native "spend": a handler that calls it has spent that much of its frame's time.
class Spend : public NativeMethodBinder
{
public:
	explicit Spend(double& now) : m_now(now) {}

	void call(CallArgs& /*callArgs*/) override { m_now += c_spent; }

private:
	double& m_now;
};

//! trace(this._name + suffix); spend();
void traceAndSpend(Asm& a, const std::string& suffix)
{
	var(a, "this").push({ Asm::str("_name") }).op(op::GetMember).push({ Asm::str(suffix) }).op(op::Add2).op(op::Trace);
	a.push({ Asm::num(0), Asm::str("spend") }).op(op::CallFunction).op(op::Pop);
}

//! target[handler] = function () { body };
void handler(Asm& a, const char* target, const std::string& name, const std::function<void(Asm&)>& body)
{
	var(a, target).push({ Asm::str(name) }).defineFunction("", {});
	body(a);
	a.endFunction().op(op::SetMember);
}

/*! A movie of one frame: sprite 2 of frames with the actions given, `count` clips of it named
 * "c0", "c1" … at depths 1, 2 … with the clip actions given, then the root's actions.
 */
Movie clipsMovie(const std::vector<Asm>& spriteFrames, int32_t count, const Asm& root = {}, const std::vector<ClipAction>& clipActions = {})
{
	std::vector<Bytes> sprite;
	for (const Asm& frame : spriteFrames)
	{
		sprite.push_back(doActions(frame));
		sprite.push_back(showFrame());
	}
	std::vector<Bytes> tags = { defineSprite(2, uint16_t(spriteFrames.size()), sprite) };
	for (int32_t i = 0; i < count; ++i)
	{
		PlaceTag place;
		place.depth = uint16_t(i + 1);
		place.characterId = 2;
		place.name = "c" + std::to_string(i);
		place.clipActions = clipActions;
		tags.push_back(placeObject(place));
	}
	tags.push_back(doActions(root));
	tags.push_back(showFrame());
	return movieOfFrames(tags, 1);
}

//! The traces of the clip among those given, in order, without its name.
Lines tracesOf(const Lines& traces, const std::wstring& clip)
{
	Lines kept;
	for (const std::wstring& trace : traces)
	{
		if (trace.compare(0, clip.size() + 1, clip + L" ") == 0)
			kept.push_back(trace.substr(clip.size() + 1));
	}
	return kept;
}

/*! A movie whose interpreter measures time on a clock of the test's own, which only the native
 * "spend" moves: where a frame reaches its deadline depends on the movie alone.
 */
class SpendingMovie : public PlayedMovie
{
public:
	explicit SpendingMovie(const Movie& swf) : PlayedMovie(swf)
	{
		checkedCast<ActionVM1>(player->getActionVM())->setClock([this] { return now; });
		player->setGlobal(L"spend", ActionValue(Ref<ActionFunctionNative>(new ActionFunctionNative(new Spend(now)))));
	}

	//! Frames until the run ends, at most `count`; the traces of each frame. The warnings are those of the time limit.
	std::vector<Lines> play(int32_t count, const std::function<bool()>& ended)
	{
		std::vector<Lines> frames;
		for (int32_t i = 0; i < count && !ended(); ++i)
		{
			frames.push_back(step());
			for (const std::wstring& line : warnings)
				EXPECT_EQ(line, c_timeStop);
		}
		return frames;
	}

	double now = 0.0;
};

//! Every frame's traces in one list.
Lines joined(const std::vector<Lines>& frames)
{
	Lines all;
	for (const Lines& frame : frames)
		all.insert(all.end(), frame.begin(), frame.end());
	return all;
}

constexpr int32_t c_clips = 5;

struct EventCase
{
	const char* name;
	//! The clips' handlers of the two events, and the class and handlers of the listener.
	const char* clipHandlers[2];
	const char* className;
	const char* listenerHandlers[2];
	//! Posts the first (0) or the second (1) of the two events.
	std::function<void(FlashMoviePlayer*, int32_t)> post;
};

const EventCase c_eventCases[] = {
	{ "Key", { "onKeyDown", "onKeyUp" }, "Key", { "onKeyDown", "onKeyUp" }, [](FlashMoviePlayer* player, int32_t which) {
		if (which == 0)
			player->postKeyDown(32);
		else
			player->postKeyUp(32);
	} },
	{ "Mouse", { "onMouseDown", "onMouseUp" }, "Mouse", { "onButtonDown", "onButtonUp" }, [](FlashMoviePlayer* player, int32_t which) {
		if (which == 0)
			player->postMouseDown(1, 1, 1);
		else
			player->postMouseUp(1, 1, 0);
	} },
};

const char* const c_eventWords[] = { " first", " second" };

class EventWaitTest : public testing::TestWithParam<EventCase>
{
};

}

/* Clips and a listener whose handlers each spend almost a third of a frame's time: a frame passes
 * its events to four handlers at most, and an event goes on in the next frame with the clips and
 * listener entries it had not reached (the listener is in the list twice, so it takes each event
 * twice). Events posted while others wait come after them. Key and mouse events alike.
 */
TEST_P(EventWaitTest, EventsBeyondTheDeadlineWaitAndArriveInOrder)
{
	const EventCase& c = GetParam();
	Asm clip;
	for (int32_t i = 0; i < 2; ++i)
		handler(clip, "this", c.clipHandlers[i], [&](Asm& a) { traceAndSpend(a, c_eventWords[i]); });
	Asm root;
	root.push({ Asm::str("listener"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	for (int32_t i = 0; i < 2; ++i)
		handler(root, "listener", c.listenerHandlers[i], [&](Asm& a) {
			a.push({ Asm::str(std::string("listener") + c_eventWords[i]) }).op(op::Trace);
			a.push({ Asm::num(0), Asm::str("spend") }).op(op::CallFunction).op(op::Pop);
		});
	for (int32_t i = 0; i < 2; ++i)
	{
		var(root, "listener").push({ Asm::num(1) });
		var(root, c.className).push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	}
	SpendingMovie played(clipsMovie({ clip }, c_clips, root));
	EXPECT_TRUE(played.step().empty());

	c.post(played.player, 0);
	c.post(played.player, 1);
	std::vector<Lines> frames = { played.step() };
	EXPECT_TRUE(played.player->hasWaitingEvents());
	c.post(played.player, 0);
	c.post(played.player, 1);
	const std::vector<Lines> later = played.play(100, [&] { return !played.player->hasWaitingEvents(); });
	frames.insert(frames.end(), later.begin(), later.end());
	EXPECT_FALSE(played.player->hasWaitingEvents());

	Lines expected;
	for (int32_t event = 0; event < 4; ++event)
	{
		const std::wstring word(c_eventWords[event % 2], c_eventWords[event % 2] + std::strlen(c_eventWords[event % 2]));
		for (int32_t i = 0; i < c_clips; ++i)
			expected.push_back(L"c" + std::to_wstring(i) + word);
		expected.insert(expected.end(), 2, L"listener" + word);
	}
	EXPECT_EQ(joined(frames), expected);
	// Each frame stopped at its deadline, after the handler that passed it.
	for (const Lines& frame : frames)
		EXPECT_LE(frame.size(), size_t(4));
}

INSTANTIATE_TEST_SUITE_P(Events, EventWaitTest, testing::ValuesIn(c_eventCases), caseName<EventCase>);

/* Clips of two frames whose first frame's actions spend almost a third of a frame's time: the
 * enter-frame walk ends at the deadline, and a clip it did not reach stays on its frame until its
 * actions have run, so that every clip runs its frames' actions in turn, none passed over.
 */
TEST(FrameWalksTest, AClipTheWalkDidNotReachKeepsItsFrameUntilItsActionsRun)
{
	Asm first;
	traceAndSpend(first, " f0");
	// The second frame's actions trace without spending.
	Asm second;
	var(second, "this").push({ Asm::str("_name") }).op(op::GetMember).push({ Asm::str(" f1") }).op(op::Add2).op(op::Trace);
	SpendingMovie played(clipsMovie({ first, second }, c_clips));
	const Lines traces = joined(played.play(12, [] { return false; }));

	for (int32_t i = 0; i < c_clips; ++i)
	{
		const std::wstring name = L"c" + std::to_wstring(i);
		const Lines own = tracesOf(traces, name);
		EXPECT_GE(own.size(), size_t(4)) << "clip " << i;
		for (size_t k = 0; k < own.size(); ++k)
			EXPECT_EQ(own[k], k % 2 == 0 ? L"f0" : L"f1") << "clip " << i << ", trace " << k;
	}
}

/* Clips whose load event spends almost a third of a frame's time: pre-dispatch ends at the
 * deadline, and the clips it did not reach take their load event in a later frame, once.
 */
TEST(FrameWalksTest, LoadEventsBeyondTheDeadlineComeLaterOnce)
{
	Asm load;
	traceAndSpend(load, " load");
	SpendingMovie played(clipsMovie({ Asm() }, c_clips, Asm(), { ClipAction{ 1, code(std::move(load)) } }));
	const std::vector<Lines> frames = played.play(6, [] { return false; });
	EXPECT_LE(frames.front().size(), size_t(4));
	Lines expected;
	for (int32_t i = 0; i < c_clips; ++i)
		expected.push_back(L"c" + std::to_wstring(i) + L" load");
	EXPECT_EQ(joined(frames), expected);
}

namespace
{

//! Clips of the frame test on the thread's own clock: enough that walking them takes a while (fewer
//! where sanitizers slow every handler down).
constexpr int32_t c_manyClips = korvane::test::SanitizerBuild ? 4000 : 16000;

//! Key taps (a press and a release each) posted before each timed frame, as the game posts at most.
constexpr int32_t c_taps = 8;

struct SpendCase
{
	const char* name;
	//! Makes the root's function "spin" run every frame: as its onEnterFrame, or as an interval before everything else.
	std::function<void(Asm&)> run;
};

const SpendCase c_spendCases[] = {
	{ "onEnterFrame", [](Asm& a) { var(a, "this").push({ Asm::str("onEnterFrame") }).push({ Asm::str("spin") }).op(op::GetVariable).op(op::SetMember); } },
	{ "interval", [](Asm& a) {
		a.push({ Asm::num(0), Asm::str("spin") });
		var(a, "this").push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop);
	} },
};

class ManyHandlersTest : public testing::TestWithParam<SpendCase>
{
};

//! Processor seconds of the played movie's next frame.
double timedStep(PlayedMovie& played)
{
	const int64_t start = TimeLimit::threadTime();
	played.step();
	return double(TimeLimit::threadTime() - start) * 1e-9;
}

}

/* Thousands of clips, each counting its key presses and releases and its frames, and a root that
 * spends all its frame's time while "spinning" is set: frames of eight key taps each, and frames
 * of none, stay within a margin of the limit, on the thread's own clock. Once the root stops
 * spinning, every event reaches every clip, once.
 */
TEST_P(ManyHandlersTest, FramesStayWithinAMarginOfTheirLimitAndLoseNoEvent)
{
	Asm clip;
	// k = k + 1 for the keys, f = f + 1 for the frames (undefined counts as 0).
	for (const char* name : { "onKeyDown", "onKeyUp" })
		handler(clip, "this", name, [](Asm& a) { var(a.push({ Asm::str("k") }), "k").push({ Asm::num(1) }).op(op::Add2).op(op::SetVariable); });
	handler(clip, "this", "onEnterFrame", [](Asm& a) { var(a.push({ Asm::str("f") }), "f").push({ Asm::num(1) }).op(op::Add2).op(op::SetVariable); });
	Asm root;
	root.push({ Asm::str("spinning"), Asm::boolean(true) }).op(op::SetVariable);
	root.defineFunction("spin", {});
	root.label("again");
	var(root, "spinning").ifTrue("again");
	root.endFunction();
	GetParam().run(root);
	// The first frame, which gives every clip its handlers, on the harness's clock that stands still:
	// a slow build runs it whole all the same.
	PlayedMovie played(clipsMovie({ clip }, c_manyClips, root));
	ASSERT_EQ(played.root()->getDisplayList().getLayers().size(), size_t(c_manyClips));
	played.step();
	checkedCast<ActionVM1>(played.player->getActionVM())->setClock({});

	int32_t posted = 0;
	for (int32_t frame = 0; frame < 5; ++frame)
	{
		for (int32_t i = 0; i < c_taps && frame < 3; ++i, posted += 2)
		{
			played.player->postKeyDown(65);
			played.player->postKeyUp(65);
		}
		EXPECT_TRUE(withinBound(timedStep(played), c_frameBound)) << "frame " << frame;
	}

	played.root()->setMember(L"spinning", ActionValue(false));
	int32_t frames = 5;
	for (; frames < 1000 && played.player->hasWaitingEvents(); ++frames)
		played.step();
	EXPECT_FALSE(played.player->hasWaitingEvents());
	// The one handler a frame's deadline may stop half-way has had its event, as any stopped script:
	// so a frame misses one count at most, and no clip counts an event twice.
	int32_t missed = 0;
	int32_t over = 0;
	for (const auto& [depth, layer] : played.root()->getDisplayList().getLayers())
	{
		ActionValue presses;
		layer.instance->getMember(L"k", presses);
		missed += posted - int32_t(presses.asNumber());
		over += presses.asNumber() > float(posted) ? 1 : 0;
	}
	EXPECT_LE(missed, frames) << "of " << c_manyClips << " clips, each to count " << posted << " events";
	EXPECT_EQ(over, 0);
}

INSTANTIATE_TEST_SUITE_P(Spending, ManyHandlersTest, testing::ValuesIn(c_spendCases), caseName<SpendCase>);

namespace
{

//! Clips of the teardown test, and the length of the start their names share.
constexpr int32_t c_namedClips = 4096;
constexpr int32_t c_prefixLength = 2048;

//! The name of the clip at index i, as the script builds it.
std::wstring longName(int32_t i)
{
	return std::wstring(c_prefixLength, L'a') + std::to_wstring(i);
}

}

/* Clips whose names share a long start: a lookup of a name, and a teardown, compared each name
 * from its first character, so the teardown took longer the longer the names. Names are found as
 * the clips holding them are renamed and removed, and the teardown stays within its bound; what it
 * had no time to destroy goes in later frames, here drained by hand.
 */
TEST(FrameWalksTest, ClipsWithLongNamesSharingTheirStartAreFoundAndTornDownWithinTheBound)
{
	// p = "a" doubled to c_prefixLength; for (i = 0; i < c_namedClips; i++) this.attachMovie("clip", p + i, i + 1);
	Asm a;
	a.push({ Asm::str("p"), Asm::str("a") }).op(op::SetVariable);
	for (int32_t length = 1; length < c_prefixLength; length *= 2)
		var(var(a.push({ Asm::str("p") }), "p"), "p").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	attachNamedClips(a, "clip", c_namedClips);
	PlayedMovie played(movieOfFrames({ defineSprite(2, 1, { showFrame() }), exportAssets({ { 2, "clip" } }), doActions(a), showFrame() }, 1));
	played.step();
	EXPECT_TRUE(played.warnings.empty());
	FlashDisplayList& list = played.root()->getDisplayList();
	ASSERT_EQ(list.getLayers().size(), size_t(c_namedClips));
	const auto depthOf = [&](const std::wstring& name) {
		const auto found = list.findByName(name);
		return found != list.getLayers().end() ? found->first : -1;
	};
	const auto clip = [&](int32_t i) { return list.getLayers().at(i + 1).instance; };
	EXPECT_EQ(depthOf(longName(c_namedClips - 1)), c_namedClips);
	EXPECT_EQ(depthOf(longName(c_namedClips)), -1);

	// Clip 5 takes clip 7's name and is found first; clip 7, which held the name first, is renamed
	// and clip 5 is still found by it; removed, clip 5 leaves the name to nobody.
	clip(5)->setName(longName(7));
	EXPECT_EQ(depthOf(longName(7)), 6);
	clip(7)->setName(longName(7) + L" renamed, and longer than it was");
	EXPECT_EQ(depthOf(longName(7)), 6);
	EXPECT_EQ(depthOf(longName(7) + L" renamed, and longer than it was"), 8);
	list.removeObject(clip(5));
	EXPECT_EQ(depthOf(longName(7)), -1);
	EXPECT_EQ(depthOf(longName(5)), -1);
	EXPECT_EQ(depthOf(longName(6)), 7);

	const Ref<ActionContext> context = played.player->getContext();
	const int64_t start = TimeLimit::threadTime();
	played.player->destroy();
	EXPECT_TRUE(withinBound(double(TimeLimit::threadTime() - start) * 1e-9, c_destroyBound));
	played.player = nullptr;
	bool drained = false;
	for (int32_t i = 0; i < 1000 && !drained; ++i)
	{
		const ActionObject::ReleaseTime releaseTime(FlashMoviePlayer::c_frameReleaseTime);
		drained = ActionObject::drainLeftReleases();
	}
	EXPECT_TRUE(drained);
	EXPECT_EQ(context->getInstanceCount(), 0);
}
