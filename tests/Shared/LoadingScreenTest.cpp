/*
 * Builds a two-frame Flash movie in memory and judges the load and unload states by the colours
 * read back from the drawn view. The fixture stores the movie under the GUID of the loading screen
 * before a test makes its state. Each test then hands a state to `start`, which enters it and runs
 * one frame, and samples a pixel on either side of the movie's colour edge.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Core/Settings/Settings.h"
#include "Flash/AccRenderingSupport.h"
#include "Flash/Action/ActionAssembler.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/SwfTimelineWriter.h"
#include "Framework/Environment.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Parameters.h"
#include "Shared/State/LoadingScreen.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/UnloadState.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateDeviceFixture.h"
#include "StateMachine.h"

namespace game::test
{
namespace
{

namespace swf = korvane::flash::test;

// Blue is in neither frame of the movie: it is what the view shows where no movie is drawn.
const swf::Rgb Red{ 255, 0, 0 };
const swf::Rgb Green{ 0, 255, 0 };
const swf::Rgb Yellow{ 255, 255, 0 };
const swf::Rgb Blue{ 0, 0, 255 };

//! The load and unload states on the device (headless): the loading movie drawn into the view.
class LoadingScreenTest : public StateDeviceFixture<palisar::IState>
{
public:
	void SetUp() override
	{
		swf::AccRenderingFixture::SetUp();
		// A fatal assertion in the base set-up only returns from that function, so the rest must
		// be skipped here.
		if (HasFatalFailure())
			return;
		// A yellow stage with its left half red at "Start"; all green at "FadeOut".
		swf::Movie movie = swf::squareMovie({ swf::setBackgroundColor({ 255, 255, 0, 255 }),
			swf::filledRectangleShape(1, 0, 0, 640, 1280, swf::Fill::solid({ 255, 0, 0, 255 })),
			swf::filledRectangleShape(2, 0, 0, 1280, 1280, swf::Fill::solid({ 0, 255, 0, 255 })), swf::frameLabel("Start"), swf::place(1, 1),
			stopAction() });
		// Shape 1 has to leave depth 1 before shape 2 takes its place there. These tags form a
		// second frame, hence the count of 2.
		movie.tags.insert(movie.tags.end(), { swf::frameLabel("FadeOut"), swf::removeObject2(1), swf::place(1, 2), stopAction(), swf::showFrame() });
		movie.frameCount = 2;
		const swf::Bytes bytes = swf::file(movie);
		assets.store(L"Movies/Loading", new flash::FlashMovieResource(), &bytes, &LoadingScreen::MovieGuid);
		assets.resourceManager->addFactory(new flash::FlashMovieResourceFactory(assets.database));

		makeEnvironment({ 10, 10 });
	}

	// The caller's Ref keeps the state alive while the machine runs it.
	void start(palisar::IState* loading)
	{
		state = loading;
		machine = std::make_unique<StateMachine>();
		machine->start(state);
		machine->frame();
	}
};

}

TEST_F(LoadingScreenTest, TheUnloadStateDrawsTheLoadingMovieOverTheWholeViewUntilItsFadeOut)
{
	Ref<UnloadState> unload = new UnloadState(environment, gameEnvironment);
	start(unload);
	ASSERT_TRUE(unload->getMoviePlayer());

	// The movie clears the view to its own background: nothing of the blue shows.
	std::vector<uint8_t> pixels = drawFrame();
	for (int32_t y : { 2, 32, 61 })
	{
		// SWF lengths are in twips, 20 to a pixel: the red shape ends at 640 / 20 = 32, so x = 8
		// falls on red and x = 56 on the bare stage.
		EXPECT_TRUE(near(pixels, 8, y, Red, 2));
		EXPECT_TRUE(near(pixels, 56, y, Yellow, 2));
		EXPECT_FALSE(near(pixels, 56, y, Blue, 2));
	}

	// Once the loader has ended the movie fades out, and the fade is drawn as well.
	for (int32_t i = 0; i < 1000000 && !machine->manager->getPending(); ++i)
	{
		machine->frame();
		// Gives the loader thread time to finish; the loop's bound turns a loader that never ends
		// into a failure instead of a hang.
		std::this_thread::yield();
	}
	ASSERT_TRUE(machine->manager->getPending());
	pixels = drawFrame();
	EXPECT_TRUE(near(pixels, 8, 32, Green, 2));
	// Shape 2 spans the full 1280 twips, so the right side turns green too.
	EXPECT_TRUE(near(pixels, 56, 32, Green, 2));
}

TEST_F(LoadingScreenTest, TheLoadStateDrawsTheLoadingMovie)
{
	Ref<LoadState> load = new LoadState(environment, gameEnvironment, new Parameters(), false, levelGuid(1, 2), nullptr);
	start(load);
	ASSERT_TRUE(load->getMoviePlayer());
	const std::vector<uint8_t> pixels = drawFrame();
	EXPECT_TRUE(near(pixels, 8, 32, Red, 2));
	EXPECT_TRUE(near(pixels, 56, 32, Yellow, 2));
}

TEST_F(LoadingScreenTest, WithoutARenderSystemTheMovieStillPlaysAndNothingIsDrawn)
{
	// Replaces the fixture's environment before the state is made from it; the resource server
	// stays, so the movie can still be bound.
	environment = new palisar::Environment(new Settings(), assets.database, nullptr, nullptr, nullptr, nullptr, nullptr,
		new TestResourceServer(assets.resourceManager), nullptr, nullptr);
	Ref<UnloadState> unload = new UnloadState(environment, gameEnvironment);
	start(unload);
	ASSERT_TRUE(unload->getMoviePlayer());
	const std::vector<uint8_t> pixels = drawFrame();
	EXPECT_TRUE(near(pixels, 8, 32, Blue, 2));
	EXPECT_TRUE(near(pixels, 56, 32, Blue, 2));
}

}
