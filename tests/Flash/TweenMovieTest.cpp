#include <cmath>
#include <numbers>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/Tween.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

struct Easing
{
	const char* className;
	const char* function;
	//! The curve as written out for t in [0, 2] from 0 to 100: value at the time.
	double (*value)(double t);
};

double straight(double t) { return 50.0 * t; }
double regularIn(double t) { return 100.0 * std::pow(t / 2.0, 3.0); }
double regularOut(double t) { return 100.0 * (std::pow(t / 2.0 - 1.0, 3.0) + 1.0); }
double regularInOut(double t) { return t < 1.0 ? 50.0 * t * t * t : 50.0 * (std::pow(t - 2.0, 3.0) + 2.0); }

// Period 0.3 · 2 s, shifted by a quarter of it, decaying by 2^(−10 t / 2).
double elasticOut(double t)
{
	if (t <= 0.0)
		return 0.0;
	if (t >= 2.0)
		return 100.0;
	return 100.0 * (std::pow(2.0, -5.0 * t) * std::sin((t - 0.15) / 0.6 * 2.0 * std::numbers::pi) + 1.0);
}

const Easing c_easings[] = {
	{ "Back", "easeIn", straight }, { "Back", "easeInOut", straight }, { "Back", "easeOut", straight },
	{ "Bounce", "easeIn", straight }, { "Bounce", "easeInOut", straight }, { "Bounce", "easeOut", straight },
	{ "Elastic", "easeIn", straight }, { "Elastic", "easeInOut", straight }, { "Elastic", "easeOut", elasticOut },
	{ "None", "easeIn", straight }, { "None", "easeInOut", straight }, { "None", "easeOut", straight }, { "None", "easeNone", straight },
	{ "Regular", "easeIn", regularIn }, { "Regular", "easeInOut", regularInOut }, { "Regular", "easeOut", regularOut },
	{ "Strong", "easeIn", straight }, { "Strong", "easeInOut", straight }, { "Strong", "easeOut", straight },
};

//! Pushes new mx.transitions.Tween(clip, "_x", easing, 0, 100, 2, true).
Asm& newTween(Asm& program, const Easing& easing)
{
	return program.push({ Asm::boolean(true), Asm::num(2), Asm::num(100), Asm::num(0) })
		.push({ Asm::str("mx") }).op(op::GetVariable).push({ Asm::str("transitions") }).op(op::GetMember)
		.push({ Asm::str("easing") }).op(op::GetMember).push({ Asm::str(easing.className) }).op(op::GetMember)
		.push({ Asm::str(easing.function) }).op(op::GetMember)
		.push({ Asm::str("_x"), Asm::str("clip") }).op(op::GetVariable)
		.push({ Asm::num(7), Asm::str("mx") }).op(op::GetVariable).push({ Asm::str("transitions") }).op(op::GetMember)
		.push({ Asm::str("Tween") }).op(op::NewMethod);
}

//! name.onMotionFinished = function () { trace("finished"); }
Asm& traceFinish(Asm& program, const std::string& name)
{
	return program.push({ Asm::str(name) }).op(op::GetVariable).push({ Asm::str("onMotionFinished") })
		.defineFunction("", {}).push({ Asm::str("finished") }).op(op::Trace).endFunction()
		.op(op::SetMember);
}

//! A movie at 30 frames per second whose first frame places a clip "clip" and runs the program.
Movie clipMovie(const Asm& program)
{
	PlaceTag clip;
	clip.depth = 1;
	clip.characterId = 10;
	clip.name = "clip";
	return movieOfFrames({ rectangleShape(1, 0, 0, 200, 200, { 0, 100, 200, 255 }),
		defineSprite(10, 1, { placeObject1(1, 1), showFrame() }), placeObject(clip), doActions(program), showFrame() }, 1);
}

/*! A movie at 30 frames per second whose first frame places a clip "clip" and moves its _x from 0
 * to 100 over 2 s with the easing function; the tween traces "finished" when it ends.
 */
Movie tweenMovie(const Easing& easing)
{
	Asm program;
	program.push({ Asm::str("tween") });
	newTween(program, easing).op(op::SetVariable);
	traceFinish(program, "tween").op(op::Stop);
	return clipMovie(program);
}

}

/*! Driven by the player at 30 frames per second: the tween starts on the clock of the frame that
 * made it, and each later frame writes the easing value at the elapsed time. The clock is the
 * player's: the sum of the steps in double precision, read as a float.
 */
TEST(TweenMovieTest, EveryEasingOverTwoSecondsAtThirtyFrames)
{
	const float step = 1.0f / 30.0f;
	for (const Easing& easing : c_easings)
	{
		SCOPED_TRACE(std::string(easing.className) + "." + easing.function);
		PlayedMovie played(tweenMovie(easing));
		ASSERT_TRUE(played.clip({ L"clip" }));

		double clock = 0.0;
		float start = 0.0f;
		int32_t finishedAt = -1;
		int32_t finishCalls = 0;
		for (int32_t frame = 1; frame <= 75; ++frame)
		{
			clock += double(step);
			played.step(step);
			ASSERT_TRUE(played.ran);
			ASSERT_TRUE(played.warnings.empty()) << played.warnings.front();
			if (frame == 1)
				start = float(clock);
			const float elapsed = float(clock) - start;
			for (const std::wstring& trace : played.traces)
			{
				EXPECT_EQ(trace, L"finished");
				++finishCalls;
				finishedAt = frame;
			}

			const float x = played.clip({ L"clip" })->getTransform()[2] * 0.05f;
			const double t = std::min(std::max(double(elapsed), 0.0), 2.0);
			EXPECT_NEAR(x, easing.value(t), 1e-4) << "frame " << frame << ", " << t << " s";
		}
		// 60 steps of the float thirtieth (0.033333335 s) after the start reach 2 s: that frame writes the end and finishes.
		EXPECT_EQ(finishCalls, 1);
		EXPECT_EQ(finishedAt, 61);
		EXPECT_EQ(played.clip({ L"clip" })->getTransform()[2], 2000.0f);
	}
}

// Chosen frames against values worked out from the curves: 0.5 s, 1 s and 1.5 s after the start.
TEST(TweenMovieTest, ChosenFramesOfTheCurves)
{
	const struct
	{
		Easing easing;
		float at15;
		float at30;
		float at45;
	} cases[] = {
		{ c_easings[12], 25.0f, 50.0f, 75.0f },
		{ c_easings[13], 1.5625f, 12.5f, 42.1875f },
		{ c_easings[15], 57.8125f, 87.5f, 98.4375f },
		{ c_easings[14], 6.25f, 50.0f, 93.75f },
		{ c_easings[8], 100.0f + 100.0f * std::pow(2.0f, -2.5f) * std::sin(0.35f / 0.6f * 2.0f * std::numbers::pi_v<float>),
			100.0f + 100.0f * std::pow(2.0f, -5.0f) * std::sin(0.85f / 0.6f * 2.0f * std::numbers::pi_v<float>),
			100.0f + 100.0f * std::pow(2.0f, -7.5f) * std::sin(1.35f / 0.6f * 2.0f * std::numbers::pi_v<float>) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.easing.className) + "." + c.easing.function);
		PlayedMovie played(tweenMovie(c.easing));
		std::vector<float> xs;
		for (int32_t frame = 1; frame <= 46; ++frame)
		{
			played.step(1.0f / 30.0f);
			xs.push_back(played.clip({ L"clip" })->getTransform()[2] * 0.05f);
		}
		EXPECT_EQ(xs[0], 0.0f);
		// Frame k + 1 is k thirtieths of a second after the start, within the float clock's error.
		EXPECT_NEAR(xs[15], c.at15, 1e-4f);
		EXPECT_NEAR(xs[30], c.at30, 1e-4f);
		EXPECT_NEAR(xs[45], c.at45, 1e-4f);
	}
}

/*! A tween holds its context, and the context's frame listeners hold a playing tween: the player's
 * teardown leaves no tween alive, playing or stopped, kept in a variable or in nothing, so the
 * context is held by no more than in a movie without tweens.
 */
TEST(TweenMovieTest, TeardownReleasesEveryTween)
{
	const auto contextReferences = [](const Asm& program, size_t tweensExpected) {
		PlayedMovie played(clipMovie(program));
		played.step();
		played.step();
		EXPECT_TRUE(played.warnings.empty());
		EXPECT_EQ(played.traces, Lines{});

		// Every tween the script made: the playing ones from the frame listeners, the stopped one from its variable.
		std::vector<Ref<Tween>> tweens;
		Ref<ActionContext> context = played.player->getContext();
		for (const auto& entry : context->getFrameListeners())
			tweens.push_back(checkedCast<Tween>(entry.listener.ptr()));
		{
			ActionValue stopped;
			if (played.root()->getLocalMember(L"stopped", stopped))
				tweens.push_back(checkedCast<Tween>(static_cast<Object*>(stopped.getObject())));
		}
		EXPECT_EQ(tweens.size(), tweensExpected);

		Ref<FlashSpriteInstance> root = played.root();
		played.player->destroy();
		played.player = nullptr;
		played.movie = nullptr;
		EXPECT_TRUE(context->getFrameListeners().empty());
		for (const Ref<Tween>& tween : tweens)
		{
			EXPECT_TRUE(tween);
			if (tween)
			{
				EXPECT_EQ(tween->getReferenceCount(), 1);
			}
		}
		tweens.clear();
		return context->getReferenceCount();
	};

	Asm without;
	without.op(op::Stop);

	const Easing& regular = c_easings[13];
	Asm with;
	// One kept in a variable and playing, one that nothing names, one kept and stopped.
	with.push({ Asm::str("playing") });
	newTween(with, regular).op(op::SetVariable);
	traceFinish(with, "playing");
	newTween(with, regular).op(op::Pop);
	with.push({ Asm::str("stopped") });
	newTween(with, regular).op(op::SetVariable);
	with.push({ Asm::num(0), Asm::str("stopped") }).op(op::GetVariable).push({ Asm::str("stop") }).op(op::CallMethod).op(op::Pop)
		.op(op::Stop);

	EXPECT_EQ(contextReferences(with, 3), contextReferences(without, 0));
}
