#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/System/NativeString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Flash/Acc/AccDisplayRenderer.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieFactory.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Movie/As_qel_palisar_Configure.h"
#include "Shared/Movie/As_qel_palisar_DisplayMode.h"
#include "Shared/Movie/As_qel_quibra_LevelStats.h"
#include "I18n/Dictionary.h"
#include "I18n/I18N.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/ShaderFactory.h"
#include "Resource/ResourceManager.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/MovieContent.h"
#include "BuiltContent.h"

using namespace korvane;
using namespace game;
using namespace game::content;

namespace
{

using Commands = std::vector<std::pair<std::wstring, std::wstring>>;

// What the stand-ins of the game's movie classes answer; each test sets what it needs.
std::map<std::wstring, float> s_parameters;
float s_group = 0.0f;
float s_level = 0.0f;

void gameGetParameter(flash::CallArgs& ca)
{
	ca.ret = flash::ActionValue(ca.args.size() == 1 ? s_parameters[ca.args[0].asString()] : 0.0f);
}

void gameGetCurrentGroup(flash::CallArgs& ca)
{
	ca.ret = flash::ActionValue(s_group);
}

void gameGetCurrentLevel(flash::CallArgs& ca)
{
	ca.ret = flash::ActionValue(s_level);
}

void answerZero(flash::CallArgs& ca)
{
	ca.ret = flash::ActionValue(0.0f);
}

void answerTwelve(flash::CallArgs& ca)
{
	ca.ret = flash::ActionValue(12.0f);
}

void doNothing(flash::CallArgs&)
{
}

Ref<flash::ActionObject> objectOf(std::initializer_list<std::pair<const wchar_t*, flash::ActionValue>> members)
{
	Ref<flash::ActionObject> object = new flash::ActionObject();
	for (const auto& [name, value] : members)
		object->setMember(name, value);
	return object;
}

flash::ActionValue native(void (*function)(flash::CallArgs&))
{
	return flash::ActionValue(flash::createNativeMethod(function));
}

/*! "qel" as the game places it: quibra.Game and quibra.LevelStats answering from the stand-in
 * values (the flowers taken are 0 and every unlock needs 12).
 */
Ref<flash::ActionObject> standInQel()
{
	Ref<flash::ActionObject> game = objectOf({ { L"getParameter", native(&gameGetParameter) }, { L"getCurrentGroup", native(&gameGetCurrentGroup) },
		{ L"getCurrentLevel", native(&gameGetCurrentLevel) }, { L"addListener", native(&doNothing) } });
	Ref<flash::ActionObject> levelStats = objectOf({ { L"getSavedScore", native(&answerZero) }, { L"getSavedFlowers", native(&answerZero) },
		{ L"getTotalScore", native(&answerZero) }, { L"getTotalFlowersTaken", native(&answerZero) },
		{ L"getTotalFlowersInWorld", native(&answerTwelve) }, { L"getUnlockRequirement", native(&answerTwelve) } });
	Ref<flash::ActionObject> quibra = objectOf({ { L"Game", flash::ActionValue(game) }, { L"LevelStats", flash::ActionValue(levelStats) } });
	return objectOf({ { L"quibra", flash::ActionValue(quibra) } });
}

//! A movie of the built database played over the accelerated renderer, one frame at a time.
struct ContentMovie
{
	Ref<flash::AccDisplayRenderer> renderer = new flash::AccDisplayRenderer();
	Ref<flash::FlashMoviePlayer> player;
	int32_t width = 0;
	int32_t height = 0;
	//! As the game states draw their movies: the stage's proportions kept in a view of other proportions, over what the view shows.
	bool keepAspect = false;

	~ContentMovie()
	{
		if (player)
			player->destroy();
		renderer->destroy();
	}

	//! Frames of 1/30 s, each recorded; the FSCommands they asked for.
	Commands frames(int32_t count)
	{
		for (int32_t i = 0; i < count; ++i)
		{
			EXPECT_TRUE(player->progressFrame(1.0f / 30.0f));
			renderer->build(0, keepAspect);
			player->renderFrame();
		}
		Commands commands;
		std::wstring command, arguments;
		while (player->getFsCommand(command, arguments))
			commands.emplace_back(command, arguments);
		return commands;
	}

	Commands key(int32_t code)
	{
		player->postKeyDown(code);
		player->postKeyUp(code);
		return frames(1);
	}

	Commands keys(std::initializer_list<int32_t> codes)
	{
		Commands commands;
		for (int32_t code : codes)
		{
			const Commands some = key(code);
			commands.insert(commands.end(), some.begin(), some.end());
		}
		return commands;
	}

	//! The lines of the named text field of the root, joined by new lines.
	//! The field's text, followed by the texts of the fields stacked under it ("name1", "name2" ...).
	std::wstring text(const wchar_t* name) const
	{
		std::wstring joined = fieldText(name);
		for (int32_t i = 1;; ++i)
		{
			const std::wstring below = std::wstring(name) + std::to_wstring(i);
			if (player->getMovieInstance()->getDisplayList().findByName(below) == player->getMovieInstance()->getDisplayList().getLayers().end())
				return joined;
			joined += fieldText(below.c_str());
		}
	}

	std::wstring fieldText(const wchar_t* name) const
	{
		flash::FlashSpriteInstance* root = player->getMovieInstance();
		const auto it = root->getDisplayList().findByName(name);
		if (it == root->getDisplayList().getLayers().end())
			return L"(no field)";
		const auto* edit = checkedCast<flash::FlashEditInstance>(it->second.instance.ptr());
		if (!edit)
			return L"(not a text)";
		std::vector<std::wstring> lines;
		edit->getTextLines(lines);
		std::wstring joined;
		for (const std::wstring& line : lines)
			joined += line + L"\n";
		return joined;
	}

	uint32_t frame() const { return player->getMovieInstance()->getCurrentFrame(); }
};

const int32_t KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyH = 72, KeyJ = 74, KeyK = 75;

bool contains(const std::wstring& text, const std::wstring& part)
{
	return text.find(part) != std::wstring::npos;
}

//! The text shows no dictionary id in place of its text (the formatter gives back an id it does not know).
::testing::AssertionResult allTextsKnown(const std::wstring& text)
{
	for (const wchar_t* prefix : { L"HUD_", L"MENU_", L"LEVEL_", L"GROUP_", L"END_", L"LOADING" })
	{
		if (contains(text, prefix))
			return ::testing::AssertionFailure() << "an unknown text in \"" << core::wideToNative(text) << "\"";
	}
	return ::testing::AssertionSuccess();
}

// The movies of the built database, read back and played on a real (offscreen) device.
class ContentMovieTest : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		forceLinkType(render::ProgramCompilerWin32::getClassTypeInfo());
		ASSERT_TRUE(BuiltContent::open(database));
		resourceManager->addFactory(new render::ShaderFactory(database, m_renderSystem));
		resourceManager->addFactory(new flash::FlashMovieResourceFactory(database));
		// The movies show the dictionary's texts, as the game does once it has merged them.
		Ref<db::Instance> dictionary = database->getInstanceByPath(L"I18N/en");
		ASSERT_TRUE(dictionary);
		i18n::I18N::getInstance().merge(dictionary->getObject<i18n::Dictionary>());
		s_parameters = { { L"SCORE", 120.0f }, { L"STARS", 3.0f }, { L"MAXSTARS", 3.0f }, { L"UNLOCKED_WORLD", -1.0f }, { L"UNLOCKED_THEME", -1.0f } };
		s_group = 0.0f;
		s_level = 0.0f;
	}

	void TearDown() override
	{
		movies.clear();
		resourceManager->removeAllFactories();
		database->close();
		RenderFixture::TearDown();
	}

	/*! The movie at the GUID in a view of the size given (its stage's, unless the proportions are
	 * kept), with "qel" in place and its first frame run.
	 */
	ContentMovie& play(const Guid& guid, int32_t width, int32_t height, bool keepAspect = false)
	{
		movies.push_back(std::make_unique<ContentMovie>());
		ContentMovie& movie = *movies.back();
		movie.width = width;
		movie.height = height;
		movie.keepAspect = keepAspect;
		resource::ResourceRef<flash::FlashMovie> reference(guid);
		EXPECT_TRUE(resourceManager->bind(reference) && reference.validate()) << core::wideToNative(guid.format());
		// Kept proportions as the game draws its movies over a scene: without clearing the view first.
		EXPECT_TRUE(movie.renderer->create(resourceManager, m_renderSystem, float(width), float(height), 1, !keepAspect));
		movie.player = new flash::FlashMoviePlayer(movie.renderer);
		if (reference.get())
			movie.player->create(reference.get());
		movie.player->setGlobal(L"qel", flash::ActionValue(standInQel()));
		return movie;
	}

	/*! Draws the movie's recorded frame into a target of its view size and counts the pixels of
	 * the colour within the rectangle.
	 */
	int32_t countPixels(ContentMovie& movie, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b)
	{
		Ref<render::RenderTargetSet> target = createTargetSet(movie.width, movie.height, render::TfR8G8B8A8, 0, true);
		EXPECT_TRUE(target);
		if (!target)
			return -1;
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(target, 0, false));
		const render::Color4f black{ 0.0f, 0.0f, 0.0f, 0.0f };
		m_view->clear(render::ClearColor | render::ClearDepth | render::ClearStencil, &black, 1.0f, 0);
		movie.renderer->render(m_view, 0);
		m_view->end();
		m_view->end();
		m_view->present();
		std::vector<uint8_t> pixels(size_t(movie.width) * size_t(movie.height) * 4);
		EXPECT_TRUE(target->read(0, pixels.data()));
		int32_t count = 0;
		for (int32_t y = y0; y < y1; ++y)
			for (int32_t x = x0; x < x1; ++x)
			{
				const uint8_t* p = &pixels[(size_t(y) * size_t(movie.width) + size_t(x)) * 4];
				// Stored B, G, R, A.
				count += (std::abs(p[2] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[0] - b) < 24) ? 1 : 0;
			}
		return count;
	}

	Ref<db::Database> database = new db::Database();
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	std::vector<std::unique_ptr<ContentMovie>> movies;
};

}

// Every movie of the database reads back and plays 60 frames without a failure line; the labels
// the game plays are there.
TEST_F(ContentMovieTest, EveryMovieReadsAndPlaysSixtyFrames)
{
	const struct
	{
		Guid guid;
		int32_t width, height;
		std::vector<const wchar_t*> labels;
	} cases[] = {
		{ guids::hudMovie(), 1280, 720, { L"LevelPreview", L"PauseMenu", L"FailureMenu", L"CameraMode", L"EmptyFrame", L"WinMenu" } },
		{ guids::loaderMovie(), 1280, 720, { L"FadeOut" } },
		{ guids::overlayMovie(), 1280, 720, { L"FadeOut", L"FadeOutEnd" } },
		{ MovieContent::menuMovieGuid(), MovieContent::MenuWidth, MovieContent::MenuHeight, {} },
		{ guids::endMovie(), 1280, 720, {} },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(core::wideToNative(c.guid.format()));
		test::LogCapture errors;
		ContentMovie& movie = play(c.guid, c.width, c.height);
		ASSERT_TRUE(movie.player->getMovie());
		for (const wchar_t* label : c.labels)
			EXPECT_GE(movie.player->getMovie()->getMovieClip()->findFrame(label), 0) << core::wideToNative(label);
		movie.frames(60);
		for (const wchar_t* label : c.labels)
		{
			movie.player->gotoAndPlay(label);
			movie.frames(2);
		}
		for (const std::wstring& line : errors.lines())
			ADD_FAILURE() << core::wideToNative(line);
	}
}

TEST_F(ContentMovieTest, HudShowsTheScoreAndItsMenusSendTheGameStatesCommands)
{
	ContentMovie& hud = play(guids::hudMovie(), 1280, 720);
	EXPECT_TRUE(hud.frames(2).empty());
	EXPECT_TRUE(contains(hud.text(L"score"), L"120")) << core::wideToNative(hud.text(L"score"));
	// The score line is drawn in the pixel font.
	EXPECT_GT(countPixels(hud, 0, 0, 1280, 60, 255, 220, 80), 100);

	// Pause: J resumes; H resumes; three down and J quits.
	hud.player->gotoAndPlay(L"PauseMenu");
	hud.frames(1);
	EXPECT_TRUE(contains(hud.text(L"info"), L"Paused")) << core::wideToNative(hud.text(L"info"));
	EXPECT_TRUE(allTextsKnown(hud.text(L"info") + hud.text(L"score")));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundEnter", L"" }, { L"PauseActionContinue", L"" } }), hud.key(KeyJ));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundEnter", L"" }, { L"PauseActionContinue", L"" } }), hud.key(KeyH));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundSelect", L"" },
				  { L"PlayMenuSoundBack", L"" }, { L"PauseActionQuitGame", L"" } }),
		hud.keys({ KeyDown, KeyDown, KeyDown, KeyK }));

	// Failure: try again loads the same level.
	s_group = 1.0f;
	s_level = 1.0f;
	hud.player->gotoAndPlay(L"FailureMenu");
	hud.frames(1);
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"1" }, { L"SetLevel", L"1" }, { L"LoadLevel", L"" } }), hud.key(KeyJ));

	// Win: the next level follows the last of a group with the first of the next; after the last
	// level of the game the front end; the third choice goes back to the front end.
	s_group = 0.0f;
	s_level = 9.0f;
	hud.player->gotoAndPlay(L"WinMenu");
	hud.frames(1);
	EXPECT_TRUE(contains(hud.text(L"info"), L"Level complete")) << core::wideToNative(hud.text(L"info"));
	EXPECT_TRUE(allTextsKnown(hud.text(L"info")));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"1" }, { L"SetLevel", L"0" }, { L"LoadLevel", L"" } }), hud.key(KeyJ));
	s_level = 3.0f;
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"0" }, { L"SetLevel", L"4" }, { L"LoadLevel", L"" } }), hud.key(KeyJ));
	s_group = 1.0f;
	s_level = 1.0f;
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"PauseActionMainMenu", L"" } }), hud.key(KeyJ));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundBack", L"" },
				  { L"PauseActionMainMenu", L"" } }),
		hud.keys({ KeyDown, KeyDown, KeyJ }));

	// The preview names the level being played; the camera view says what it is.
	hud.player->gotoAndPlay(L"LevelPreview");
	hud.frames(1);
	EXPECT_TRUE(contains(hud.text(L"info"), L"Last Step")) << core::wideToNative(hud.text(L"info"));
	EXPECT_TRUE(allTextsKnown(hud.text(L"info")));
	hud.player->gotoAndPlay(L"CameraMode");
	hud.frames(1);
	EXPECT_TRUE(allTextsKnown(hud.text(L"info")));
	EXPECT_FALSE(hud.text(L"info").empty());

	// Back in play no key sends anything.
	hud.player->gotoAndPlay(L"EmptyFrame");
	hud.frames(1);
	EXPECT_TRUE(hud.keys({ KeyJ, KeyH, KeyDown }).empty());
}

// The load state draws the loading movie clearing the view with the movie's background: the
// caption and the running dot show on black.
TEST_F(ContentMovieTest, LoadingMovieShowsItsCaptionAndDotOnBlack)
{
	ContentMovie& loading = play(guids::loaderMovie(), 1280, 720);
	loading.frames(2);
	EXPECT_GT(countPixels(loading, 0, 0, 1280, 720, 0, 0, 0), 1280 * 700);
	EXPECT_GT(countPixels(loading, 400, 310, 880, 390, 255, 255, 255), 500);
	EXPECT_GT(countPixels(loading, 550, 395, 730, 420, 255, 220, 80), 100);
	EXPECT_TRUE(allTextsKnown(loading.text(L"caption")));
}

// The game draws the head-up movie over the view's whole height and crops the sides of a view
// narrower than the stage. On screens from 21:9 down to 5:4 the score and the menus stay whole: as
// many text pixels as on the widest, none at the view's sides.
TEST_F(ContentMovieTest, HudTextsStayWholeOnScreensFromWideTo5By4)
{
	// The sample's longest hint: the first group's last level.
	s_level = 9.0f;
	const int32_t height = 800;
	const int32_t widths[] = { 1867, 1422, 1280, 1067, 1000 };
	const struct
	{
		const char* name;
		uint8_t r, g, b;
	} colours[] = { { "score", 255, 220, 80 }, { "menu", 255, 255, 255 } };
	for (const wchar_t* label : { L"LevelPreview", L"PauseMenu", L"WinMenu" })
	{
		int32_t widest[2] = { 0, 0 };
		for (const int32_t width : widths)
		{
			SCOPED_TRACE(core::wideToNative(label) + " at " + std::to_string(width) + " by " + std::to_string(height));
			ContentMovie& hud = play(guids::hudMovie(), width, height, true);
			hud.frames(1);
			hud.player->gotoAndPlay(label);
			hud.frames(1);
			for (size_t c = 0; c < 2; ++c)
			{
				const auto& colour = colours[c];
				SCOPED_TRACE(colour.name);
				const int32_t pixels = countPixels(hud, 0, 0, width, height, colour.r, colour.g, colour.b);
				EXPECT_EQ(0, countPixels(hud, 0, 0, 3, height, colour.r, colour.g, colour.b) +
						countPixels(hud, width - 3, 0, width, height, colour.r, colour.g, colour.b));
				if (width == widths[0])
				{
					widest[c] = pixels;
					EXPECT_GT(pixels, 500);
				}
				else
					EXPECT_NEAR(widest[c], pixels, widest[c] / 10);
			}
			movies.clear();
		}
	}
}

// The options: sound volume, music volume, shadows and display mode, through the game's own
// Configure and LevelStats classes. Enter applies the settings; Escape applies nothing and puts the
// music volume, which changes at once to be heard, back.
TEST_F(ContentMovieTest, OptionsSetTheSoundAndMusicVolumesTheShadowsAndTheDisplayMode)
{
	Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.5f);
	settings->setProperty<PropertyInteger>(L"World.ShadowQuality", 3);
	Ref<palisar::Environment> environment =
		new palisar::Environment(settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	Ref<StaticGameInfo> description = database->getObjectReadOnly<StaticGameInfo>(guids::staticGameInfo());
	ASSERT_TRUE(description);
	Ref<SaveGameData> saveGame = description->createSaveGame();
	saveGame->m_musicVolume = 0.7f;
	Ref<GameEnvironment> gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);

	ContentMovie& menu = play(MovieContent::menuMovieGuid(), MovieContent::MenuWidth, MovieContent::MenuHeight);
	Ref<flash::ActionObject> palisarClasses = objectOf({ { L"DisplayMode", flash::ActionValue(getDisplayModeClass()) },
		{ L"Configure", flash::ActionValue(createConfigureClass(environment)) } });
	Ref<flash::ActionObject> quibra = objectOf({ { L"LevelStats", flash::ActionValue(createLevelStatsClass(gameEnvironment)) } });
	menu.player->setGlobal(L"qel", flash::ActionValue(objectOf({ { L"palisar", flash::ActionValue(palisarClasses) }, { L"quibra", flash::ActionValue(quibra) } })));
	menu.frames(1);
	// The screen's lines, each followed by "|".
	const auto body = [&] {
		std::string shown;
		std::istringstream in(core::wideToNative(menu.text(L"body")));
		for (std::string line; std::getline(in, line);)
			shown += line.empty() ? std::string() : line + "|";
		return shown;
	};

	EXPECT_EQ((Commands{ { L"PlayMenuSoundSelect", L"" } }), menu.key(KeyDown));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundEnter", L"" } }), menu.key(KeyJ));
	EXPECT_EQ("< Sound volume 50% >|Music volume 70%|Shadows High|Display mode 1280X720|", body());
	EXPECT_TRUE(allTextsKnown(menu.text(L"title") + menu.text(L"body") + menu.text(L"footer")));

	menu.key(KeyDown);
	EXPECT_EQ((Commands{ { L"PlayMenuSoundChange", L"" } }), menu.key(KeyRight));
	EXPECT_NEAR(0.8f, saveGame->m_musicVolume, 1e-4f);
	EXPECT_EQ("Sound volume 50%|< Music volume 80% >|Shadows High|Display mode 1280X720|", body());
	menu.keys({ KeyRight, KeyRight, KeyRight });
	EXPECT_NEAR(1.0f, saveGame->m_musicVolume, 1e-4f) << "kept within 0 to 1";

	// Shadows go round low, medium and high.
	menu.key(KeyDown);
	const struct
	{
		int32_t key;
		const char* shown;
	} shadows[] = { { KeyLeft, "Medium" }, { KeyLeft, "Low" }, { KeyLeft, "High" }, { KeyRight, "Low" }, { KeyRight, "Medium" } };
	for (const auto& step : shadows)
	{
		EXPECT_EQ((Commands{ { L"PlayMenuSoundChange", L"" } }), menu.key(step.key));
		EXPECT_NE(std::string::npos, body().find(std::string("< Shadows ") + step.shown + " >")) << body();
	}
	// Down past the display mode comes round to the sound volume.
	menu.keys({ KeyDown, KeyDown });
	EXPECT_EQ((Commands{ { L"PlayMenuSoundTest", L"" } }), menu.key(KeyLeft));
	EXPECT_EQ("< Sound volume 40% >|Music volume 100%|Shadows Medium|Display mode 1280X720|", body());
	EXPECT_FALSE(environment->isReconfigurePending());

	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" } }), menu.key(KeyJ));
	EXPECT_NEAR(0.4f, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", 0.0f), 1e-4f);
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"World.ShadowQuality", 0));
	EXPECT_TRUE(environment->isReconfigurePending());
	EXPECT_NE(std::string::npos, body().find("> Play <")) << body();

	// Back without applying: the music volume as it was, the settings untouched.
	menu.keys({ KeyDown, KeyJ, KeyDown, KeyLeft, KeyLeft, KeyDown, KeyLeft });
	EXPECT_NEAR(0.8f, saveGame->m_musicVolume, 1e-4f);
	EXPECT_EQ((Commands{ { L"PlayMenuSoundBack", L"" } }), menu.key(KeyH));
	EXPECT_NEAR(1.0f, saveGame->m_musicVolume, 1e-4f);
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"World.ShadowQuality", 0));
	EXPECT_NE(std::string::npos, body().find("> Play <")) << body();
}

// The key sequence the front end's test posts: Return (J) twice from the first screen.
TEST_F(ContentMovieTest, MenuLoadsTheFirstLevelWithJTwiceAndGoesAboutItsScreens)
{
	ContentMovie& menu = play(MovieContent::menuMovieGuid(), MovieContent::MenuWidth, MovieContent::MenuHeight);
	EXPECT_TRUE(menu.frames(1).empty());
	EXPECT_TRUE(contains(menu.text(L"body"), L"> Play <")) << core::wideToNative(menu.text(L"body"));
	EXPECT_TRUE(allTextsKnown(menu.text(L"title") + menu.text(L"body") + menu.text(L"footer")));
	// The title is drawn in the pixel font, yellow on the blue background.
	EXPECT_GT(countPixels(menu, 0, 0, MovieContent::MenuWidth, 80, 255, 220, 80), 100);
	// Each field sits where the movie places it: the title below the top edge, the menu's lines one under another.
	EXPECT_EQ(countPixels(menu, 0, 0, MovieContent::MenuWidth, 16, 255, 220, 80), 0);
	EXPECT_GT(countPixels(menu, 0, 114, MovieContent::MenuWidth, 138, 255, 255, 255), 50);

	EXPECT_EQ((Commands{ { L"PlayMenuSoundEnter", L"" }, { L"SetMenuTune", L"1" } }), menu.key(KeyJ));
	EXPECT_TRUE(contains(menu.text(L"body"), L"First Roll")) << core::wideToNative(menu.text(L"body"));
	EXPECT_TRUE(allTextsKnown(menu.text(L"title") + menu.text(L"body") + menu.text(L"footer")));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"0" }, { L"SetLevel", L"0" }, { L"LoadLevel", L"" } }), menu.key(KeyJ));

	// Left from the first level wraps to the group's last; right comes back to the first.
	EXPECT_EQ((Commands{ { L"PlayMenuSoundChange", L"" } }), menu.key(KeyLeft));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"0" }, { L"SetLevel", L"9" }, { L"LoadLevel", L"" } }), menu.key(KeyK));
	menu.keys({ KeyRight, KeyRight });
	EXPECT_EQ((Commands{ { L"PlayMenuSoundConfirm", L"" }, { L"SetGroup", L"0" }, { L"SetLevel", L"1" }, { L"LoadLevel", L"" } }), menu.key(KeyJ));
	// The second group wants twelve flowers, and none are taken.
	EXPECT_EQ((Commands{ { L"PlayMenuSoundFailLocked", L"" } }), menu.key(KeyUp));
	EXPECT_EQ((Commands{ { L"PlayMenuSoundBack", L"" }, { L"SetBeginTune", L"1" } }), menu.key(KeyH));
	EXPECT_TRUE(contains(menu.text(L"body"), L"> Play <"));

	// The last choice of the main menu quits.
	EXPECT_EQ((Commands{ { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundSelect", L"" }, { L"PlayMenuSoundBack", L"" }, { L"QuitGame", L"" } }),
		menu.keys({ KeyDown, KeyDown, KeyJ }));
}

TEST_F(ContentMovieTest, EndMovieSwitchesScenesAndFadesStopAtTheirEnd)
{
	ContentMovie& end = play(guids::endMovie(), 1280, 720);
	EXPECT_EQ((Commands{ { L"PlayScene", L"0" } }), end.frames(1));
	EXPECT_TRUE(end.frames(89).empty());
	EXPECT_EQ((Commands{ { L"PlayScene", L"1" } }), end.frames(1));
	EXPECT_TRUE(end.frames(30).empty());

	const std::pair<Guid, const wchar_t*> fades[] = { { guids::loaderMovie(), L"FadeOut" }, { guids::overlayMovie(), L"FadeOut" },
		{ guids::overlayMovie(), L"FadeOutEnd" } };
	for (const auto& [guid, label] : fades)
	{
		SCOPED_TRACE(core::wideToNative(label));
		ContentMovie& fading = play(guid, 1280, 720);
		fading.frames(3);
		// Not black before the fade: the overlay shows nothing on its background, the loading movie
		// its caption on its own black.
		if (guid == guids::loaderMovie())
			EXPECT_GT(countPixels(fading, 0, 300, 1280, 400, 255, 255, 255), 100);
		else
			EXPECT_EQ(0, countPixels(fading, 0, 0, 1280, 720, 0, 0, 0));
		fading.player->gotoAndPlay(label);
		fading.frames(30);
		// Stopped on black.
		const uint32_t last = fading.frame();
		fading.frames(2);
		EXPECT_EQ(last, fading.frame());
		EXPECT_GT(countPixels(fading, 0, 0, 1280, 720, 0, 0, 0), 1280 * 700);
	}
}
