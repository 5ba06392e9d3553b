/*
 * Writes the five movies of the game's interface, for the head-up display, loading, the overlay,
 * the menu and the end, each as a timeline of frames with scripts. A Value emits code that leaves
 * one value and a Block emits statements, so C++ loops and ifs run while the content is built,
 * while ifThen becomes a test inside the movie. Screens share their state through members of
 * _root: "screen" decides which keys apply, and "sel", "group" and "level" hold the choice. A key
 * goes from the listener to _root.onKey, which changes that state, redraws the text fields and
 * sends commands to the game through fsCommand.
 */
#include "Tools/ContentBuilder/MovieContent.h"

#include <string>
#include <vector>
#include "Flash/FlashMovieResource.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/MovieScript.h"
#include "Tools/ContentBuilder/MovieWriter.h"

using namespace korvane;

namespace game::content
{
namespace
{

using S = MovieScript;
using Value = MovieScript::Value;
using Block = MovieScript::Block;

// Key codes the menu key feed posts.
const float KeyLeft = 37.0f;
const float KeyUp = 38.0f;
const float KeyRight = 39.0f;
const float KeyDown = 40.0f;
// The letters work in pairs in the handlers below: J and K take a choice, H and L go back.
const float KeyH = 72.0f;
const float KeyJ = 74.0f;
const float KeyK = 75.0f;
const float KeyL = 76.0f;

const swf::Color White{ 255, 255, 255, 255 };
const swf::Color Yellow{ 255, 220, 80, 255 };
const swf::Color Panel{ 20, 24, 40, 200 };
const swf::Color Black{ 0, 0, 0, 255 };

// 255 divides evenly by 15, so each frame of a fade adds exactly 17 to the alpha.
const int32_t FadeFrames = 15;

// The part of a 1280 by 720 stage that a 5:4 view shows: 900 pixels around the middle, less a margin.
const int32_t HudSafeLeft = 200;
// The safe strip runs from 200 to 1080. A 5:4 view of 720 lines shows 900 pixels, 190 to 1090,
// which leaves a margin of 10 on each side.
const int32_t HudSafeWidth = 880;

Value root(const std::string& name)
{
	return S::member(S::var("_root"), name);
}

//! A text of the dictionary by its id.
Value text(Value id)
{
	return S::call(S::var("I18N"), "format", { id });
}

Value text(const std::string& id)
{
	return text(S::str(id));
}

Value concat(std::initializer_list<Value> parts)
{
	// An empty Value marks that nothing has been joined yet, so the first part is taken as it is
	// and the rest are added left to right. An empty list returns an empty Value, which must not
	// be emitted.
	Value result;
	for (const Value& part : parts)
		result = result ? S::add(result, part) : part;
	return result;
}

// Reads the variable "c", the parameter of the onKey functions, so it makes sense only in code
// emitted inside one of them.
Value keyIs(float code)
{
	return S::equals(S::var("c"), S::num(code));
}

Value keyIsEither(float a, float b)
{
	return [a, b](MovieScript& s) {
		// Two tests joined by Or leave one boolean.
		keyIs(a)(s);
		keyIs(b)(s);
		s.assembler().op(swf::op::Or);
	};
}

Value game(const std::string& method, std::vector<Value> arguments = {})
{
	return S::call(S::path("qel.quibra.Game"), method, std::move(arguments));
}

Value levelStats(const std::string& method, std::vector<Value> arguments = {})
{
	return S::call(S::path("qel.quibra.LevelStats"), method, std::move(arguments));
}

//! The options screen's rows and the shadow qualities it offers (Configure's 0 to 2: low, medium, high).
const int32_t OptionRows = 4;
// Each quality from 0 up also needs a dictionary text named MENU_QUALITY_ and its number, which
// the options screen shows.
const int32_t ShadowQualities = 3;

//! A volume from 0 to 1 as a whole percentage.
Value percent(Value volume)
{
	// Repeated steps of a tenth do not add up exactly in binary, so the product is rounded to keep
	// stray decimals out of the text.
	return concat({ S::call(S::var("Math"), "round", { S::multiply(volume, S::num(100.0f)) }), S::str("%") });
}

//! Sets the variable to the volume moved by a tenth in the direction of the local "step", kept within 0 to 1.
Block stepVolume(const std::string& variable, Value volume)
{
	return [variable, volume](MovieScript& s) {
		// The local "step" must be set before this runs. A volume of 0.95 with step 1 becomes 1.05
		// and is brought back to 1.
		s.local(variable, S::add(volume, S::multiply(S::var("step"), S::num(0.1f))));
		s.ifThen(S::less(S::var(variable), S::num(0.0f)), [variable](MovieScript& t) { t.set(variable, S::num(0.0f)); });
		// The script is given only a less-than test, so "greater than" is written with the
		// operands swapped, and "at least" elsewhere as the negation of less.
		s.ifThen(S::less(S::num(1.0f), S::var(variable)), [variable](MovieScript& t) { t.set(variable, S::num(1.0f)); });
	};
}

//! Sets the variable to the options' shadow quality, brought within the qualities offered.
Block shadowQuality(const std::string& variable)
{
	return [variable](MovieScript& s) {
		// The value is used to build a text id and as the start of a step, so it must be a known
		// quality: 3 becomes 2, and -1 becomes 0.
		s.local(variable, S::call(root("cfg"), "getShadowQuality"));
		s.ifThen(S::less(S::var(variable), S::num(0.0f)), [variable](MovieScript& t) { t.set(variable, S::num(0.0f)); });
		s.ifThen(S::less(S::num(float(ShadowQualities - 1)), S::var(variable)),
			[variable](MovieScript& t) { t.set(variable, S::num(float(ShadowQualities - 1))); });
	};
}

//! Sets the variable to the number of levels of the group held by `group`.
Block levelCountOf(const std::string& variable, Value group)
{
	return [variable, group](MovieScript& s) {
		// The counts are fixed when the movie is built, as one comparison per group. A group
		// outside the list leaves 0. The variable is cleared first, so the group expression must
		// not read that same variable.
		s.local(variable, S::num(0.0f));
		const auto& groups = LevelContent::groups();
		for (size_t g = 0; g < groups.size(); ++g)
			s.ifThen(S::equals(group, S::num(float(g))), [&](MovieScript& t) { t.set(variable, S::num(float(groups[g].levels.size()))); });
	};
}

//! Sets the variable to the global number of level `level` of group `group`.
Block globalLevelOf(const std::string& variable, Value group, Value level)
{
	return [variable, group, level](MovieScript& s) {
		// Starts from the level itself, which is already the answer for group 0. Later groups add
		// the number of levels before them: with ten levels in group 0, level 1 of group 1 becomes
		// 11.
		s.local(variable, level);
		int32_t first = 0;
		const auto& groups = LevelContent::groups();
		for (size_t g = 0; g < groups.size(); ++g)
		{
			// A group with no levels before it needs no offset, so no test is emitted for it.
			if (first > 0)
				s.ifThen(S::equals(group, S::num(float(g))), [&](MovieScript& t) { t.set(variable, S::add(level, S::num(float(first)))); });
			first += int32_t(groups[g].levels.size());
		}
	};
}

Block loadLevel(Value group, Value level)
{
	return [group, level](MovieScript& s) {
		// LoadLevel carries no argument, so the group and the level have to be sent before it.
		s.fsCommand("SetGroup", group).fsCommand("SetLevel", level).fsCommand("LoadLevel");
	};
}

//! Lines of a text field stack (MovieWriter::placeLines).
const int32_t TextLines = 8;

//! Shows a text of lines parted by "\n" in the stack of fields `name`, `name1` ...; the fields past its last line are emptied.
Block setLines(const std::string& name, Value value)
{
	return [name, value](MovieScript& s) {
		// The text is evaluated and split once, then shared out over the fields. Lines beyond the
		// last field are dropped.
		s.local("lines", S::call(value, "split", { S::str("\n") }));
		for (int32_t i = 0; i < TextLines; ++i)
		{
			// The first field has the bare name and the next ones a number from 1, for example
			// "info", "info1", "info2"; this has to agree with the names the fields were placed
			// under.
			const Value field = root(i > 0 ? name + std::to_string(i) : name);
			s.ifThen(S::less(S::num(float(i)), S::member(S::var("lines"), "length")),
				[field, i](MovieScript& t) { t.setMember(field, "text", S::at(S::var("lines"), S::num(float(i)))); },
				[field](MovieScript& t) { t.setMember(field, "text", S::str("")); });
		}
	};
}

//! One menu of a list of choices, drawn into a text field with the chosen line marked.
struct MenuChoice
{
	// Looked up in the dictionary while the movie runs, not when it is built.
	std::string textId;
	// Emitted into the key handler behind a test of "sel", so it runs when J or K is pressed on
	// this line.
	Block action;
};

struct Menu
{
	// Compared with _root.screen to decide whether a key belongs to this menu, so it must equal
	// the name the screen is opened with.
	std::string name;
	//! Leaves the heading in the local "t".
	Block heading;
	// A choice's position in this list is the value "sel" has when it is marked.
	std::vector<MenuChoice> choices;
	//! What H does; nothing when empty.
	Block cancel;
};

Block drawMenu(const Menu& menu, const std::string& field)
{
	return [menu, field](MovieScript& s) {
		// The heading has to come first, because it declares the "t" that the lines below are
		// appended to.
		menu.heading(s);
		for (size_t i = 0; i < menu.choices.size(); ++i)
		{
			const std::string id = menu.choices[i].textId;
			// Which line is marked is known only while the movie runs, so both forms of each line
			// are emitted and "sel" picks one.
			s.ifThen(S::equals(root("sel"), S::num(float(i))),
				[id](MovieScript& t) { t.set("t", concat({ S::var("t"), S::str("> "), text(id), S::str(" <\n") })); },
				[id](MovieScript& t) { t.set("t", concat({ S::var("t"), text(id), S::str("\n") })); });
		}
		setLines(field, S::var("t"))(s);
	};
}

//! The keys of a menu: up and down choose, J or K takes the choice, H cancels.
Block menuKeys(const Menu& menu, const std::string& field)
{
	return [menu, field](MovieScript& s) {
		const float count = float(menu.choices.size());
		s.ifThen(keyIs(KeyUp), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "sel", S::subtract(root("sel"), S::num(1.0f)));
			t.ifThen(S::less(root("sel"), S::num(0.0f)), [&](MovieScript& u) { u.setMember(S::var("_root"), "sel", S::num(count - 1.0f)); });
			t.fsCommand("PlayMenuSoundSelect");
			drawMenu(menu, field)(t);
		});
		s.ifThen(keyIs(KeyDown), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "sel", S::add(root("sel"), S::num(1.0f)));
			t.ifThen(S::logicalNot(S::less(root("sel"), S::num(count))), [](MovieScript& u) { u.setMember(S::var("_root"), "sel", S::num(0.0f)); });
			t.fsCommand("PlayMenuSoundSelect");
			drawMenu(menu, field)(t);
		});
		s.ifThen(keyIsEither(KeyJ, KeyK), [&](MovieScript& t) {
			// The tests run one after another without an else. An action may therefore not set
			// "sel" to the number of a later choice, or that choice's action would run on the same
			// key press; going back to 0 is harmless.
			for (size_t i = 0; i < menu.choices.size(); ++i)
				t.ifThen(S::equals(root("sel"), S::num(float(i))), menu.choices[i].action);
		});
		// Tested while building: a menu without a cancel block gets no code for H and L, and those
		// keys do nothing there.
		if (menu.cancel)
			s.ifThen(keyIsEither(KeyH, KeyL), menu.cancel);
	};
}

//! Installs a key listener that hands each key code to `_root.onKey`.
void listenToKeys(MovieScript& s)
{

	s.set("keyListener", S::construct("Object"));
	// _root.onKey is looked up at each key press, so it may be defined after the listener is
	// added, as the head-up movie does.
	s.setMember(S::var("keyListener"), "onKeyDown", S::function({}, [](MovieScript& f) {
		f.evaluate(S::call(S::var("_root"), "onKey", { S::call(S::var("Key"), "getCode") }));
	}));
	s.evaluate(S::call(S::var("Key"), "addListener", { S::var("keyListener") }));
}

bool store(ContentDatabase& database, const std::wstring& path, const Guid& guid, const MovieWriter& writer)
{
	std::vector<uint8_t> file;
	// A movie that cannot be finished is reported as a failure and nothing is stored for it.
	if (!writer.finish(file))
		return false;
	Ref<flash::FlashMovieResource> resource = new flash::FlashMovieResource();
	return database.store(path, guid, resource, &file);
}

// --- Head-up movie ----------------------------------------------------------------------------

bool writeHud(ContentDatabase& database)
{
	MovieWriter w(1280, 720);
	const std::string info = "info";

	// Frame 0: the score line and the menu text, the key listener, the score listener. The view
	// shows the stage's whole height and crops its sides on a screen narrower than 16:9, so the
	// texts stay in the middle that a 5:4 screen still shows.
	w.place(w.text(HudSafeLeft, 16, HudSafeWidth, 40, 24, Yellow, "", MovieWriter::AlignCenter), 20, "score");
	w.placeLines(HudSafeLeft + 10, 200, HudSafeWidth - 20, 40, TextLines, 32, White, MovieWriter::AlignCenter, 30, info);
	{
		MovieScript s;
		// No menu has this name, so keys have no effect until a later frame names a screen.
		s.setMember(S::var("_root"), "screen", S::str("none"));
		s.setMember(S::var("_root"), "sel", S::num(0.0f));
		// Without the game's class (a movie shown outside a level) there is no score to show.
		s.setMember(S::var("_root"), "showScore", S::function({}, [](MovieScript& f) {
			// The class path is undefined outside a level and counts as false, which skips the
			// calls that need it. The listener below is registered under the same test.
			f.ifThen(S::path("qel.quibra.Game"), [](MovieScript& t) {
				t.setMember(root("score"), "text", concat({ text("MENU_SCORE"), S::str(" "), game("getParameter", { S::str("SCORE") }),
					S::str("   "), text("MENU_FLOWERS"), S::str(" "), game("getParameter", { S::str("STARS") }), S::str("/"),
					game("getParameter", { S::str("MAXSTARS") }) }));
			});
		}));
		s.set("scoreListener", S::construct("Object"));
		s.setMember(S::var("scoreListener"), "onScoreUpdate", S::function({}, [](MovieScript& f) {
			f.evaluate(S::call(S::var("_root"), "showScore"));
		}));
		s.ifThen(S::path("qel.quibra.Game"), [](MovieScript& t) { t.evaluate(game("addListener", { S::var("scoreListener") })); });
		listenToKeys(s);
		w.actions(s);
	}

	const Block restartLevel = [](MovieScript& s) {
		s.fsCommand("PlayMenuSoundConfirm");
		loadLevel(game("getCurrentGroup"), game("getCurrentLevel"))(s);
	};
	const Block mainMenu = [](MovieScript& s) { s.fsCommand("PlayMenuSoundBack").fsCommand("PauseActionMainMenu"); };
	const Block resume = [](MovieScript& s) { s.fsCommand("PlayMenuSoundEnter").fsCommand("PauseActionContinue"); };
	// Moves to the next level, then to level 0 of the next group when the group is used up, and to
	// the main menu after the last group. With groups of ten and two, group 0 level 9 leads to
	// group 1 level 0, and group 1 level 1 leads to the main menu.
	const Block nextLevel = [](MovieScript& s) {
		s.fsCommand("PlayMenuSoundConfirm");
		s.local("group", game("getCurrentGroup"));
		s.local("level", S::add(game("getCurrentLevel"), S::num(1.0f)));
		levelCountOf("count", S::var("group"))(s);
		s.ifThen(S::logicalNot(S::less(S::var("level"), S::var("count"))), [](MovieScript& t) {
			t.set("group", S::add(S::var("group"), S::num(1.0f)));
			t.set("level", S::num(0.0f));
		});
		s.ifThen(S::less(S::var("group"), S::num(float(LevelContent::groups().size()))), loadLevel(S::var("group"), S::var("level")),
			[](MovieScript& t) { t.fsCommand("PauseActionMainMenu"); });
	};

	const Menu pause{ "pause", [](MovieScript& s) { s.local("t", concat({ text("HUD_PAUSED"), S::str("\n\n") })); },
		{ { "HUD_RESUME", resume }, { "HUD_RESTART", restartLevel }, { "HUD_MAIN_MENU", mainMenu },
			{ "HUD_QUIT_GAME", [](MovieScript& s) { s.fsCommand("PlayMenuSoundBack").fsCommand("PauseActionQuitGame"); } } },
		resume };
	// The cancel block is empty: with the level over there is nothing to resume, so one of the
	// choices has to be taken. The win menu does the same.
	const Menu failure{ "failure", [](MovieScript& s) { s.local("t", concat({ text("HUD_FAILED"), S::str("\n\n") })); },
		{ { "HUD_TRY_AGAIN", restartLevel }, { "HUD_MAIN_MENU", mainMenu } }, Block() };
	const Menu win{ "win",
		[](MovieScript& s) {
			s.local("t", concat({ text("HUD_WELL_DONE"), S::str("\n"), text("MENU_SCORE"), S::str(" "), game("getParameter", { S::str("SCORE") }),
				S::str("\n") }));
			// A negative number means nothing was unlocked, and the line is left out; 0 is a valid
			// world, so the test is for at least 0.
			s.ifThen(S::logicalNot(S::less(game("getParameter", { S::str("UNLOCKED_WORLD") }), S::num(0.0f))),
				[](MovieScript& t) { t.set("t", concat({ S::var("t"), text("HUD_NEW_WORLD"), S::str("\n") })); });
			s.ifThen(S::logicalNot(S::less(game("getParameter", { S::str("UNLOCKED_THEME") }), S::num(0.0f))),
				[](MovieScript& t) { t.set("t", concat({ S::var("t"), text("HUD_NEW_THEME"), S::str("\n") })); });
			// With both unlock lines shown the text is two lines, two more, this blank one and
			// three choices, which fills the eight fields exactly. Another line or choice would
			// need a higher TextLines.
			s.set("t", S::add(S::var("t"), S::str("\n")));
		},
		{ { "HUD_NEXT_LEVEL", nextLevel }, { "HUD_RESTART", restartLevel }, { "HUD_MAIN_MENU", mainMenu } }, Block() };
	const std::vector<Menu> menus = { pause, failure, win };

	// The key handler, defined once in frame 0: the frames below only set the screen ("menu" is a
	// member every clip already has).
	{
		MovieScript s;
		s.setMember(S::var("_root"), "onKey", S::function({ "c" }, [&](MovieScript& f) {
			// Screens without a menu, such as "preview" and "camera", match none of these tests,
			// so their keys are ignored here.
			for (const Menu& menu : menus)
				f.ifThen(S::equals(root("screen"), S::str(menu.name)), menuKeys(menu, info));
		}));
		w.actions(s);
	}
	// Nothing in this frame stops the movie, so it runs on into EmptyFrame and waits there with
	// the handlers installed.
	w.showFrame();

	// Makes one labelled frame that sets up its screen and stops. "sel" is reset before drawing
	// because the drawing marks the chosen line, and the score is refreshed on each entry.
	const auto screen = [&](const std::string& label, const std::string& name, Block draw) {
		w.label(label);
		MovieScript s;
		s.setMember(S::var("_root"), "screen", S::str(name));
		s.setMember(S::var("_root"), "sel", S::num(0.0f));
		draw(s);
		s.evaluate(S::call(S::var("_root"), "showScore"));
		s.stop();
		w.actions(s);
		w.showFrame();
	};
	// Splitting an empty text leaves no line with content, so all the fields are blanked.
	const Block clear = setLines(info, S::str(""));
	screen("EmptyFrame", "none", clear);
	screen("CameraMode", "camera", setLines(info, text("HUD_CAMERA_3D")));
	// The panel behind the menus appears from the preview on; the frames before it go without.
	w.place(w.rectangle(HudSafeLeft, 180, HudSafeWidth, 360, Panel), 10);
	screen("LevelPreview", "preview", [info](MovieScript& s) {
		// The dictionary numbers levels across groups, so the group and level are first turned
		// into one number: group 1 level 0 reads LEVEL_10_NAME when group 0 has ten levels.
		globalLevelOf("index", game("getCurrentGroup"), game("getCurrentLevel"))(s);
		setLines(info, concat({ text(concat({ S::str("LEVEL_"), S::var("index"), S::str("_NAME") })), S::str("\n\n"),
			text(concat({ S::str("LEVEL_"), S::var("index"), S::str("_HINT") })) }))(s);
	});
	screen("PauseMenu", "pause", drawMenu(pause, info));
	screen("FailureMenu", "failure", drawMenu(failure, info));
	screen("WinMenu", "win", drawMenu(win, info));
	return store(database, L"Movies/Hud", guids::hudMovie(), w);
}

// --- Loading movie and the front end's overlay -------------------------------------------------

//! A black rectangle over the whole stage at the depth, fading in over FadeFrames frames; then stop.
void fadeToBlack(MovieWriter& w, uint16_t depth, int32_t width, int32_t height)
{
	const uint16_t black = w.rectangle(0, 0, width, height, Black);
	for (int32_t i = 0; i < FadeFrames; ++i)
	{
		// Runs from 17 in the first frame to 255 in the last, so the fade ends fully black. The i
		// + 1 avoids a first frame with nothing to see.
		const int32_t alpha = 255 * (i + 1) / FadeFrames;
		if (i == 0)
			w.place(black, depth, std::string(), alpha);
		else
			w.fade(depth, alpha);
		// The stop sits in the last frame, which keeps the screen black until the movie is moved
		// on or removed.
		if (i + 1 == FadeFrames)
		{
			MovieScript s;
			s.stop();
			w.actions(s);
		}
		w.showFrame();
	}
}

bool writeLoader(ContentDatabase& database)
{
	MovieWriter w(1280, 720);
	// The load state clears the view with it: white text on the default white would not show.
	w.background(Black);
	w.place(w.text(0, 320, 1280, 60, 40, White, "", MovieWriter::AlignCenter), 20, "caption");
	// A dot runs along under the caption while the level loads.
	const int32_t Steps = 8;
	for (int32_t i = 0; i < Steps; ++i)
	{
		if (i == 0)
		{
			MovieScript s;
			s.setMember(root("caption"), "text", text("LOADING"));
			w.actions(s);
		}
		else
			w.remove(30);
		// The previous dot is removed before this one takes its depth. The dot moves 20 pixels a
		// frame, from x 560 to 700.
		w.place(w.rectangle(560 + i * 20, 400, 12, 12, Yellow), 30);
		if (i + 1 == Steps)
		{
			MovieScript s;
			// Sends the playhead back before it reaches the fade, so the eight frames repeat until
			// something jumps to the FadeOut label.
			s.gotoFrameAndPlay(0);
			w.actions(s);
		}
		w.showFrame();
	}
	w.label("FadeOut");
	fadeToBlack(w, 50, 1280, 720);
	return store(database, L"Movies/Loading", guids::loaderMovie(), w);
}

bool writeOverlay(ContentDatabase& database)
{
	MovieWriter w(1280, 720);
	{
		MovieScript s;
		// The first frame is empty and stopped, so the overlay shows nothing until the playhead is
		// sent to one of the labels.
		s.stop();
		w.actions(s);
	}
	w.showFrame();
	w.label("FadeOut");
	fadeToBlack(w, 50, 1280, 720);
	// Reached from the start, this fade runs through the first one's frames: their rectangle goes.
	w.label("FadeOutEnd");
	w.remove(50);
	// A depth of its own keeps this fade apart from the first. Frame 0 is the empty one, the first
	// fade fills frames 1 to 15 and this one 16 to 30.
	fadeToBlack(w, 51, 1280, 720);
	return store(database, L"Movies/Overlay", guids::overlayMovie(), w);
}

// --- End movie -----------------------------------------------------------------------------------

bool writeEnd(ContentDatabase& database)
{
	MovieWriter w(1280, 720);
	w.place(w.text(0, 300, 1280, 120, 48, White, "", MovieWriter::AlignCenter), 20, "caption");
	const int32_t SceneFrames = 90;
	{
		MovieScript s;
		// There is no stop in this script, so the caption and scene stay up for SceneFrames frames
		// and the movie then runs on to the last frame, which stops.
		s.fsCommand("PlayScene", "0");
		s.setMember(root("caption"), "text", S::str("THE END"));
		w.actions(s);
	}
	w.showFrames(SceneFrames);
	{
		MovieScript s;
		s.fsCommand("PlayScene", "1");
		s.setMember(root("caption"), "text", text("END_THANKS"));
		s.stop();
		w.actions(s);
	}
	w.showFrame();
	return store(database, L"Movies/End", guids::endMovie(), w);
}

// --- Front end's menu movie ----------------------------------------------------------------------

bool writeMenu(ContentDatabase& database)
{
	const int32_t W = MovieContent::MenuWidth;
	const int32_t H = MovieContent::MenuHeight;
	MovieWriter w(W, H);
	w.place(w.rectangle(0, 0, W, H, swf::Color{ 24, 32, 64, 255 }), 1);
	w.place(w.text(0, 20, W, 50, 32, Yellow, "", MovieWriter::AlignCenter), 20, "title");
	w.placeLines(40, 90, W - 80, 24, TextLines, 18, White, MovieWriter::AlignCenter, 30, "body");
	// Widths follow the stage but the vertical positions are fixed: the footer ends at 350, so the
	// stage has to be at least that high to show it whole.
	w.place(w.text(0, 310, W, 40, 12, White, "", MovieWriter::AlignCenter), 22, "footer");
	const std::string body = "body";

	const Block drawLevels = [](MovieScript& s) {
		// Level names are numbered across groups while saved scores are asked for by group and
		// level, so both forms are used below.
		globalLevelOf("index", root("group"), root("level"))(s);
		s.setMember(root("title"), "text", text(concat({ S::str("GROUP_"), root("group") })));
		setLines("body", concat({ S::str("< "), text(concat({ S::str("LEVEL_"), S::var("index"), S::str("_NAME") })),
			S::str(" >\n"), text(concat({ S::str("LEVEL_"), S::var("index"), S::str("_HINT") })), S::str("\n\n"), text("MENU_BEST"), S::str(" "),
			levelStats("getSavedScore", { root("group"), root("level") }), S::str("   "), text("MENU_FLOWERS"), S::str(" "),
			levelStats("getSavedFlowers", { root("group"), root("level") }) }))(s);
		s.setMember(root("footer"), "text", S::str("ENTER: PLAY   ESC: BACK   UP/DOWN: WORLD"));
	};
	// The options: sound volume, music volume, shadows and display mode, one row each.
	const Block drawOptions = [](MovieScript& s) {
		s.setMember(root("title"), "text", text("MENU_OPTIONS"));
		// This local holds the current mode with its width and height. The member _root.mode is
		// something else, an index into the list of modes.
		s.local("mode", S::call(root("cfg"), "getDisplayMode"));
		shadowQuality("shadows")(s);
		s.local("row0", concat({ text("MENU_SOUND_VOLUME"), S::str(" "), percent(S::call(root("cfg"), "getMasterVolume")) }));
		s.local("row1", concat({ text("MENU_MUSIC_VOLUME"), S::str(" "), percent(levelStats("getMusicVolume")) }));
		s.local("row2", concat({ text("MENU_SHADOWS"), S::str(" "), text(concat({ S::str("MENU_QUALITY_"), S::var("shadows") })) }));
		s.local("row3", concat({ text("MENU_DISPLAY_MODE"), S::str(" "), S::member(S::var("mode"), "width"), S::str("X"),
			S::member(S::var("mode"), "height") }));
		// The rows are built plain first and the chosen one is then wrapped in arrows, so the row
		// numbers here must match the "sel" tests in the option keys.
		for (int32_t row = 0; row < OptionRows; ++row)
		{
			const std::string name = "row" + std::to_string(row);
			s.ifThen(S::equals(root("sel"), S::num(float(row))), [name](MovieScript& t) { t.set(name, concat({ S::str("< "), S::var(name), S::str(" >") })); });
		}
		setLines("body", concat({ S::var("row0"), S::str("\n"), S::var("row1"), S::str("\n"), S::var("row2"), S::str("\n"), S::var("row3") }))(s);
		s.setMember(root("footer"), "text", S::str("ENTER: APPLY   ESC: BACK"));
	};

	const Menu main{ "main",
		[](MovieScript& s) {
			s.setMember(root("title"), "text", S::str("HALVORN"));
			s.setMember(root("footer"), "text", concat({ text("MENU_SCORE"), S::str(" "), levelStats("getTotalScore"), S::str("   "),
				text("MENU_FLOWERS"), S::str(" "), levelStats("getTotalFlowersTaken"), S::str("/"), levelStats("getTotalFlowersInWorld") }));
			// The title has a field of its own, so the list starts empty and the first choice
			// lands on the first line.
			s.local("t", S::str(""));
		},
		{ { "MENU_PLAY",
			  [drawLevels](MovieScript& s) {
				  s.setMember(S::var("_root"), "screen", S::str("levels"));
				  s.setMember(S::var("_root"), "group", S::num(0.0f));
				  s.setMember(S::var("_root"), "level", S::num(0.0f));
				  s.fsCommand("PlayMenuSoundEnter").fsCommand("SetMenuTune", "1");
				  drawLevels(s);
			  } },
			{ "MENU_OPTIONS",
				[drawOptions](MovieScript& s) {
					s.setMember(S::var("_root"), "screen", S::str("options"));
					s.setMember(S::var("_root"), "sel", S::num(0.0f));
					// A new settings object is made on each visit. Changes collect in it through
					// its setters, and apply is called on it only when the player confirms.
					s.setMember(S::var("_root"), "cfg", S::create(S::path("qel.palisar"), "Configure"));
					s.setMember(S::var("_root"), "modes", S::call(root("cfg"), "getAvailableDisplayModes"));
					s.setMember(S::var("_root"), "mode", S::num(0.0f));
					// The music volume changes at once, so it can be heard; back without applying restores it.
					s.setMember(S::var("_root"), "musicBefore", levelStats("getMusicVolume"));
					s.fsCommand("PlayMenuSoundEnter");
					drawOptions(s);
				} },
			{ "MENU_QUIT", [](MovieScript& s) { s.fsCommand("PlayMenuSoundBack").fsCommand("QuitGame"); } } },
		Block() };

	// Shared by the start of the movie and by both ways back, so the main menu opens on its first
	// line each time.
	const Block toMain = [main, body](MovieScript& s) {
		s.setMember(S::var("_root"), "screen", S::str("main"));
		s.setMember(S::var("_root"), "sel", S::num(0.0f));
		drawMenu(main, body)(s);
	};

	const Block levelKeys = [drawLevels, toMain](MovieScript& s) {
		// Counted again on each key, since the group may have changed since the last one; the
		// wrapping for Left and Right below reads it.
		levelCountOf("count", root("group"))(s);
		s.ifThen(keyIs(KeyLeft), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "level", S::subtract(root("level"), S::num(1.0f)));
			t.ifThen(S::less(root("level"), S::num(0.0f)), [](MovieScript& u) { u.setMember(S::var("_root"), "level", S::subtract(S::var("count"), S::num(1.0f))); });
			t.fsCommand("PlayMenuSoundChange");
			drawLevels(t);
		});
		s.ifThen(keyIs(KeyRight), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "level", S::add(root("level"), S::num(1.0f)));
			t.ifThen(S::logicalNot(S::less(root("level"), S::var("count"))), [](MovieScript& u) { u.setMember(S::var("_root"), "level", S::num(0.0f)); });
			t.fsCommand("PlayMenuSoundChange");
			drawLevels(t);
		});
		s.ifThen(keyIsEither(KeyUp, KeyDown), [&](MovieScript& t) {
			// The other group, open once enough flowers are taken.
			t.local("next", S::add(root("group"), S::num(1.0f)));
			// Up and Down do the same thing, which with two groups is simply the other one: from
			// group 1 the next would be 2, which wraps to 0.
			t.ifThen(S::logicalNot(S::less(S::var("next"), S::num(float(LevelContent::groups().size())))), [](MovieScript& u) { u.set("next", S::num(0.0f)); });
			// Requirements are named from 1 while groups count from 0, so group 1 asks for
			// "World2". Too few flowers plays the locked sound and leaves the group as it was.
			t.ifThen(S::less(levelStats("getTotalFlowersTaken"), levelStats("getUnlockRequirement", { S::add(S::str("World"), S::add(S::var("next"), S::num(1.0f))) })),
				[](MovieScript& u) { u.fsCommand("PlayMenuSoundFailLocked"); },
				[&](MovieScript& u) {
					u.setMember(S::var("_root"), "group", S::var("next"));
					// Groups differ in length, so the old level number might not exist in the new
					// one.
					u.setMember(S::var("_root"), "level", S::num(0.0f));
					u.fsCommand("PlayMenuSoundChange");
					drawLevels(u);
				});
		});
		s.ifThen(keyIsEither(KeyJ, KeyK), [](MovieScript& t) {
			t.fsCommand("PlayMenuSoundConfirm");
			loadLevel(root("group"), root("level"))(t);
		});
		s.ifThen(keyIsEither(KeyH, KeyL), [&](MovieScript& t) {
			t.fsCommand("PlayMenuSoundBack").fsCommand("SetBeginTune", "1");
			toMain(t);
		});
	};

	const Block optionKeys = [drawOptions, toMain](MovieScript& s) {
		s.ifThen(keyIs(KeyUp), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "sel", S::subtract(root("sel"), S::num(1.0f)));
			t.ifThen(S::less(root("sel"), S::num(0.0f)), [](MovieScript& u) { u.setMember(S::var("_root"), "sel", S::num(float(OptionRows - 1))); });
			t.fsCommand("PlayMenuSoundSelect");
			drawOptions(t);
		});
		s.ifThen(keyIs(KeyDown), [&](MovieScript& t) {
			t.setMember(S::var("_root"), "sel", S::add(root("sel"), S::num(1.0f)));
			t.ifThen(S::logicalNot(S::less(root("sel"), S::num(float(OptionRows)))), [](MovieScript& u) { u.setMember(S::var("_root"), "sel", S::num(0.0f)); });
			t.fsCommand("PlayMenuSoundSelect");
			drawOptions(t);
		});
		s.ifThen(keyIsEither(KeyLeft, KeyRight), [&](MovieScript& t) {
			// Right is the default and Left turns it to -1. The rows below read "step": volumes
			// stop at their ends, while the quality and the display mode wrap around.
			t.local("step", S::num(1.0f));
			t.ifThen(keyIs(KeyLeft), [](MovieScript& u) { u.set("step", S::num(-1.0f)); });
			t.ifThen(S::equals(root("sel"), S::num(0.0f)), [](MovieScript& u) {
				stepVolume("v", S::call(root("cfg"), "getMasterVolume"))(u);
				u.evaluate(S::call(root("cfg"), "setMasterVolume", { S::var("v") }));
				u.fsCommand("PlayMenuSoundTest");
			});
			t.ifThen(S::equals(root("sel"), S::num(1.0f)), [](MovieScript& u) {
				stepVolume("v", levelStats("getMusicVolume"))(u);
				u.evaluate(levelStats("setMusicVolume", { S::var("v") }));
				u.fsCommand("PlayMenuSoundChange");
			});
			t.ifThen(S::equals(root("sel"), S::num(2.0f)), [](MovieScript& u) {
				shadowQuality("q")(u);
				// The quality is brought into range before the step, so one wrap is enough: 2 with
				// step 1 gives 3 and then 0, and 0 with step -1 gives -1 and then 2.
				u.set("q", S::add(S::var("q"), S::var("step")));
				u.ifThen(S::less(S::var("q"), S::num(0.0f)), [](MovieScript& x) { x.set("q", S::num(float(ShadowQualities - 1))); });
				u.ifThen(S::logicalNot(S::less(S::var("q"), S::num(float(ShadowQualities)))), [](MovieScript& x) { x.set("q", S::num(0.0f)); });
				u.evaluate(S::call(root("cfg"), "setShadowQuality", { S::var("q") }));
				u.fsCommand("PlayMenuSoundChange");
			});
			t.ifThen(S::equals(root("sel"), S::num(3.0f)), [](MovieScript& u) {
				// The next of the render system's display modes, when it offers any.
				u.local("count", S::member(root("modes"), "length"));
				// With an empty list the index could not be wrapped to an existing entry, and
				// setDisplayMode would be handed an undefined mode.
				u.ifThen(S::less(S::num(0.0f), S::var("count")), [](MovieScript& x) {
					x.setMember(S::var("_root"), "mode", S::add(root("mode"), S::var("step")));
					x.ifThen(S::less(root("mode"), S::num(0.0f)), [](MovieScript& y) { y.setMember(S::var("_root"), "mode", S::subtract(S::var("count"), S::num(1.0f))); });
					x.ifThen(S::logicalNot(S::less(root("mode"), S::var("count"))), [](MovieScript& y) { y.setMember(S::var("_root"), "mode", S::num(0.0f)); });
					x.evaluate(S::call(root("cfg"), "setDisplayMode", { S::at(root("modes"), root("mode")) }));
				});
				u.fsCommand("PlayMenuSoundChange");
			});
			// Redrawn from the getters, not from the stepped numbers, so the screen shows what the
			// settings now hold.
			drawOptions(t);
		});
		s.ifThen(keyIsEither(KeyJ, KeyK), [&](MovieScript& t) {
			t.evaluate(S::call(root("cfg"), "apply"));
			t.fsCommand("PlayMenuSoundConfirm");
			toMain(t);
		});
		s.ifThen(keyIsEither(KeyH, KeyL), [&](MovieScript& t) {
			// The music volume was changed directly and has to be put back; the other changes sit
			// in the settings object, on which apply is not called here.
			t.evaluate(levelStats("setMusicVolume", { root("musicBefore") }));
			t.fsCommand("PlayMenuSoundBack");
			toMain(t);
		});
	};

	MovieScript s;
	s.setMember(S::var("_root"), "onKey", S::function({ "c" }, [&](MovieScript& f) {
		// The other screens are tested in the else branch on purpose. Choosing Play sets the
		// screen to "levels" while the key is still being handled, and a separate test after it
		// would let the same press start a level.
		f.ifThen(S::equals(root("screen"), S::str("main")), menuKeys(main, body),
			[&](MovieScript& g) {
				g.ifThen(S::equals(root("screen"), S::str("levels")), levelKeys, optionKeys);
			});
	}));
	listenToKeys(s);
	// Draws the first screen, after the text fields have been placed in this frame and the key
	// handling is set up.
	toMain(s);
	s.stop();
	w.actions(s);
	w.showFrame();
	return store(database, L"Movies/Menu", MovieContent::menuMovieGuid(), w);
}

}

Guid MovieContent::menuMovieGuid()
{
	// The number must stay unique among the guids made in the movie area.
	return guids::make(guids::AreaMovie, 1);
}

bool MovieContent::write(ContentDatabase& database)
{
	// Stops at the first movie that fails, so the ones after it are not written.
	return writeHud(database) && writeLoader(database) && writeOverlay(database) && writeMenu(database) && writeEnd(database);
}

}
