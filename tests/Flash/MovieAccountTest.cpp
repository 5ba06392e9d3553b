#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionFunction2.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/MemoryCharge.h"
#include "Flash/Action/Classes/AsObject.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// One account of the memory a movie's scripts make and keep, whatever holds it: the constant pools
// and parameter records of the functions it keeps and its queued FSCommands count beside its
// objects, members, elements and texts, and the movie is stopped at the account's bound.

namespace
{

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

Asm& objectPrototype(Asm& a)
{
	return var(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember);
}

const std::wstring c_memoryStop = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxMemory) + L" bytes of script memory in one movie";

std::wstring stopLine(uint64_t bound, const wchar_t* what)
{
	return L"Script stopped; more than " + std::to_wstring(bound) + L" " + what + L" in one movie";
}

//! The lines of the frame's own budget, which end a frame however the movie stands to its bounds.
bool isBudgetLine(const std::wstring& line)
{
	return line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_workBudget) + L" units of text and array work in one execution"
		|| line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_actionBudget) + L" actions in one execution"
		|| line == L"Script stopped; more than 100 ms of actions in one execution";
}

/*! What an action refused at the bound may have made already: the function whose record was admitted
 * before its prototype, or the members of an object made before the object's own member was refused.
 */
constexpr uint64_t c_slack = 1024 * 1024;

//! Resident memory of the process.
uint64_t residentBytes()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line))
	{
		if (line.compare(0, 6, "VmRSS:") == 0)
			return std::stoull(line.substr(6)) * 1024;
	}
	return 0;
}

//! What a movie may add to the process: the bound of the account and what its player and its texts' blocks take besides.
constexpr uint64_t c_processCeiling = 570ull * 1024 * 1024;

//! Strings of the constant pool the functions keep: empty ones, all an action holds.
constexpr size_t c_poolStrings = 65000;

//! Parameters of the DefineFunction2 functions: empty names, all an action holds.
constexpr size_t c_parameters = 32000;

//! Iterations of a frame's loop at most: far beyond what the bound admits of any shape that counts.
constexpr int32_t c_perFrame = 5000;

/*! s = "x" doubled `doublings` times (empty below 0); a = []; n = 0; c = null; and the makers, each a
 * function that hands back a new value holding a copy of content (their bodies are too long for a
 * loop to jump over):
 * - pooled(): a function defined under a constant pool of 65,000 empty strings, which each run of the
 *   pool's action makes anew;
 * - parameters(): a DefineFunction2 of 32,000 parameters of empty names;
 * - named(): one of 16,000 one-character parameter names, which count as text too;
 * - nested(): g = function () { pool of 30,000; return function () {} }; return g().
 */
Asm setUp(int32_t doublings)
{
	Asm a;
	a.push({ Asm::str("s"), Asm::str(doublings < 0 ? "" : "x") }).op(op::SetVariable);
	for (int32_t i = 0; i < doublings; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("c"), Asm::null() }).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.defineFunction("pooled", {}).constantPool(std::vector<std::string>(c_poolStrings, "")).defineFunction("", {}).endFunction()
		.op(op::Return).endFunction();
	a.defineFunction("parameters", {})
		.defineFunction2("", 4, 0, std::vector<std::pair<uint8_t, std::string>>(c_parameters, { uint8_t(0), std::string() })).endFunction()
		.op(op::Return).endFunction();
	a.defineFunction("named", {})
		.defineFunction2("", 4, 0, std::vector<std::pair<uint8_t, std::string>>(c_parameters / 2, { uint8_t(0), std::string("p") })).endFunction()
		.op(op::Return).endFunction();
	a.defineFunction("nested", {}).push({ Asm::str("g") });
	a.defineFunction("", {}).constantPool(std::vector<std::string>(c_poolStrings / 2, "")).defineFunction("", {}).endFunction()
		.op(op::Return).endFunction();
	a.op(op::DefineLocal).push({ Asm::num(0), Asm::str("g") }).op(op::CallFunction).op(op::Return).endFunction();
	return a;
}

/*! The set-up, then every frame: i = 0; while (i < perFrame) { make; i++; n++ } where `make` keeps
 * what it makes somewhere.
 */
Bytes keepingMovie(Asm a, const std::function<void(Asm&)>& make, int32_t perFrame = c_perFrame)
{
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::DefineLocal);
	a.label("loop");
	var(a, "i").push({ Asm::num(float(perFrame)) }).op(op::Less2).op(op::Not).ifTrue("done");
	make(a);
	var(a.push({ Asm::str("i") }), "i").op(op::Increment).op(op::SetVariable);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("done");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

// What the shapes make: each pushes one new value that holds a copy of content.

Asm& callMaker(Asm& a, const char* maker)
{
	return a.push({ Asm::num(0), Asm::str(maker) }).op(op::CallFunction);
}

void poolFunction(Asm& a)
{
	callMaker(a, "pooled");
}

void parameterFunction(Asm& a)
{
	callMaker(a, "parameters");
}

void namedParameterFunction(Asm& a)
{
	callMaker(a, "named");
}

void nestedFunction(Asm& a)
{
	callMaker(a, "nested");
}

//! {f: a function under a pool of its own}
void objectHoldingAPool(Asm& a)
{
	callMaker(a.push({ Asm::str("f") }), "pooled").push({ Asm::num(1) }).op(op::InitObject);
}

//! [a function of many parameters, a function under a pool of its own]
void arrayOfFunctions(Asm& a)
{
	callMaker(callMaker(a, "parameters"), "pooled").push({ Asm::num(2) }).op(op::InitArray);
}

//! s + n: a new text as long as s.
void newText(Asm& a)
{
	var(var(a, "s"), "n").op(op::Add2);
}

//! Doublings of s for the texts a shape makes of it: a text one longer still within a value's length.
constexpr int32_t c_textDoublings = 19;

// Where the shapes keep what they made, taken from the top of the stack.

void inArray(Asm& a)
{
	a.push({ Asm::num(1) });
	var(a, "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
}

//! this["k" + n] = v
void asMember(Asm& a)
{
	a.storeRegister(1).op(op::Pop);
	var(var(a, "this").push({ Asm::str("k") }), "n").op(op::Add2).push({ Asm::reg(1) }).op(op::SetMember);
}

//! Object.prototype["k" + n] = v, on an object every movie shares.
void onSharedPrototype(Asm& a)
{
	a.storeRegister(1).op(op::Pop);
	var(objectPrototype(a).push({ Asm::str("k") }), "n").op(op::Add2).push({ Asm::reg(1) }).op(op::SetMember);
}

//! c = {next: c, v: v}
void inChain(Asm& a)
{
	a.storeRegister(1).op(op::Pop);
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::str("v"), Asm::reg(1), Asm::num(2) }).op(op::InitObject).op(op::SetVariable);
}

//! getURL("FSCommand:c", s): the player's queue keeps copies of both texts.
void queuedCommand(Asm& a)
{
	var(a.push({ Asm::str("FSCommand:c") }), "s").raw(op::GetUrl2, { 0 });
}

//! Deletes what a movie kept on the shared prototype, up to its n.
void clearSharedPrototype(PlayedMovie& played)
{
	ActionValue prototype;
	ASSERT_TRUE(AsObject::getInstance()->getLocalMember(L"prototype", prototype));
	ActionValue n;
	if (!played.root()->getMember(L"n", n))
		return;
	for (int32_t i = 0; i <= int32_t(n.asNumber()); ++i)
		prototype.getObject()->deleteMember(L"k" + std::to_wstring(i));
}

/*! In sanitizer builds, which play these movies many times slower, the account holds all but this
 * much before the movie plays: the movie makes that much less before it reaches the bound, and is
 * stopped there the same way.
 */
constexpr uint64_t c_sanitizerRoom = 64ull * 1024 * 1024;

//! The charge that leaves the movie c_sanitizerRoom in sanitizer builds; none elsewhere.
MemoryCharge roomLeftUnderSanitizers(ActionContext* context)
{
	if (!korvane::test::SanitizerBuild)
		return MemoryCharge();
	const ActionContext::ObjectScope scope(context);
	return ActionContext::chargeMemory(ActionContext::c_maxMemory - c_sanitizerRoom);
}

/*! Plays `frames` frames; after each, the account's figure is within the bound (and the process
 * within its ceiling outside sanitizer builds). The lines besides the frames' budgets, in order.
 */
Lines playWithinTheBound(PlayedMovie& played, int32_t frames, uint64_t residentBefore)
{
	ActionContext* context = played.player->getContext();
	Lines lines;
	for (int32_t frame = 0; frame < frames; ++frame)
	{
		played.step();
		EXPECT_TRUE(played.ran) << "frame " << frame;
		for (const std::wstring& line : played.warnings)
		{
			if (!isBudgetLine(line))
				lines.push_back(line);
		}
		EXPECT_LE(context->getMemoryCount(), ActionContext::c_maxMemory + c_slack) << "frame " << frame;
		EXPECT_TRUE(korvane::test::withinBound(residentBytes(), residentBefore + c_processCeiling)) << "frame " << frame;
	}
	return lines;
}

/*! Every kind at once, none of them up to its own bound: t = s + n (s of 32 characters); c = {next: c,
 * v: t}; a.push(t); b.push(t); d.push(t). Each step holds an object (160 bytes), three members (288),
 * three elements (48) and some 51 code units of text, names included (204): the account's bound comes
 * at some 575,000 steps, short of 640,000 objects, 2,000,000 members or elements (1,048,576 in one
 * array) and 33,554,432 code units.
 */
Bytes everyKindMovie()
{
	Asm a = setUp(5);
	a.push({ Asm::str("b"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("d"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	return keepingMovie(a, [](Asm& b) {
		newText(b);
		b.storeRegister(1).op(op::Pop);
		var(b.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::str("v"), Asm::reg(1), Asm::num(2) }).op(op::InitObject).op(op::SetVariable);
		for (const char* array : { "a", "b", "d" })
			var(b.push({ Asm::reg(1), Asm::num(1) }), array).push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	}, 20000);
}

struct MovieCase
{
	const char* name;
	Bytes (*actions)();
};

// The three movies that grew without a line: new functions under pools of 65,000 empty strings, new
// functions of 32,000 parameters of empty names, and FSCommands of 1 M-character arguments nobody takes.
const MovieCase c_movieCases[] = {
	{ "functions with their pools", [] { return keepingMovie(setUp(-1), [](Asm& a) { poolFunction(a); inArray(a); }); } },
	{ "functions with their parameters", [] { return keepingMovie(setUp(-1), [](Asm& a) { parameterFunction(a); inArray(a); }); } },
	{ "queued commands", [] { return keepingMovie(setUp(20), queuedCommand); } },
	// And what a movie makes counts whatever kind of thing holds it.
	{ "every kind at once", everyKindMovie },
};

class MemoryBoundTest : public testing::TestWithParam<MovieCase>
{
};

//! Frames the movies play: the bound is reached in the first ones, and nothing more is kept after.
constexpr int32_t c_frames = 60;


/* Each of these movies kept one more copy after another and reached gigabytes with no line: a
 * function's constant pool and its parameter records, and the FSCommands waiting, were counted by
 * no bound. They count against the movie's one account now: the movie is stopped with one line, its
 * account stays at the bound over 60 frames, and it plays on.
 */
TEST_P(MemoryBoundTest, AMovieIsStoppedWithOneLineAtItsBound)
{
	const MovieCase& c = GetParam();
	const uint64_t before = residentBytes();
	PlayedMovie played(movieOfFrames({ c.actions(), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	const MemoryCharge room = roomLeftUnderSanitizers(context);
	EXPECT_EQ(playWithinTheBound(played, c_frames, before), Lines{ c_memoryStop });
	// Stopped at the bound, not short of it by more than a copy of what it keeps.
	EXPECT_GE(context->getMemoryCount(), ActionContext::c_maxMemory - 8 * 1024 * 1024);

	// The host takes the requests: what they held is given back.
	const uint64_t held = context->getMemoryCount();
	const size_t taken = played.fsCommands().size();
	if (taken > 0)
	{
		EXPECT_LT(context->getMemoryCount(), held - taken * (1u << 20) * sizeof(wchar_t));
	}
}

INSTANTIATE_TEST_SUITE_P(Movies, MemoryBoundTest, testing::ValuesIn(c_movieCases), caseName<MovieCase>);


struct Shape
{
	std::string name;
	std::function<Bytes()> actions;
	//! Whether it keeps things on the prototype every movie shares, deleted after.
	bool shared;
};

//! Its name on the test's lines, rather than its bytes.
void PrintTo(const Shape& shape, std::ostream* out)
{
	*out << shape.name;
}

//! Every maker kept by every keeper, and queued commands of many sizes.
std::vector<Shape> generatedShapes()
{
	struct Maker
	{
		const char* name;
		void (*make)(Asm&);
	};
	static const Maker c_makers[] = {
		{ "pool_function", poolFunction },
		{ "parameter_function", parameterFunction },
		{ "named_parameter_function", namedParameterFunction },
		{ "object_holding_a_pool", objectHoldingAPool },
		{ "nested_function", nestedFunction },
		{ "array_of_functions", arrayOfFunctions },
		{ "long_text", newText },
	};
	struct Keeper
	{
		const char* name;
		void (*keep)(Asm&);
	};
	static const Keeper c_keepers[] = {
		{ "in_an_array", inArray },
		{ "as_members", asMember },
		{ "on_a_shared_prototype", onSharedPrototype },
		{ "in_a_chain", inChain },
	};
	std::vector<Shape> shapes;
	for (const Maker& maker : c_makers)
	{
		for (const Keeper& keeper : c_keepers)
		{
			shapes.push_back({ std::string(maker.name) + "_" + keeper.name, [&maker, &keeper] {
				return keepingMovie(setUp(maker.make == newText ? c_textDoublings : -1), [&](Asm& b) { maker.make(b); keeper.keep(b); });
			}, keeper.keep == onSharedPrototype });
		}
	}
	for (const int32_t doublings : { -1, 0, 10, 16, 18, 20 })
	{
		shapes.push_back({ "commands_of_" + std::to_string(doublings < 0 ? 0 : 1 << doublings) + "_characters",
			[doublings] { return keepingMovie(setUp(doublings), queuedCommand); }, false });
	}
	return shapes;
}

class ShapeTest : public testing::TestWithParam<Shape>
{
};

//! Frames each shape plays: the first reaches a bound, the next find it reached.
constexpr int32_t c_shapeFrames = 6;

std::string shapeName(const testing::TestParamInfo<Shape>& info)
{
	return info.param.name;
}


/* Whatever holds a copy of content, and wherever it is kept, stays within the account's bound: the
 * movie reaches one of its bounds (or the queue's) with a line, and its figure stays under the
 * account's bound whichever it was.
 */
TEST_P(ShapeTest, NoShapePassesTheBound)
{
	const Shape& shape = GetParam();
	const uint64_t before = residentBytes();
	PlayedMovie played(movieOfFrames({ shape.actions(), showFrame() }, 1));
	const Lines lines = playWithinTheBound(played, c_shapeFrames, before);
	const Lines bounds = { c_memoryStop, stopLine(ActionContext::c_maxText, L"characters of text"),
		stopLine(ActionContext::c_maxObjects, L"script objects"), stopLine(ActionContext::c_maxMembers, L"members and properties"),
		L"FSCommand dropped; more than " + std::to_wstring(FlashMoviePlayer::MaxFsCommands) + L" requests wait" };
	EXPECT_FALSE(lines.empty());
	for (const std::wstring& line : lines)
		EXPECT_NE(std::find(bounds.begin(), bounds.end(), line), bounds.end()) << std::string(line.begin(), line.end());
	// Each line once for the whole movie.
	Lines once = lines;
	std::sort(once.begin(), once.end());
	EXPECT_EQ(std::unique(once.begin(), once.end()), once.end());
	if (shape.shared)
	{
		clearSharedPrototype(played);
	}
}

INSTANTIATE_TEST_SUITE_P(Generated, ShapeTest, testing::ValuesIn(generatedShapes()), shapeName);

/* The account counts each kind at its cost and gives it back when it goes: a constant pool while
 * something keeps it, a function's record and its parameter records while the function lives.
 */
TEST(MovieAccountTest, PoolsAndParametersAreCountedWhileTheyAreKept)
{
	AsObject::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	{
		ActionContext::ObjectScope scope(context);
		const uint64_t empty = context->getMemoryCount();
		const std::vector<uint8_t> data = { 3, 0, 'p', 0, 'q', 0, 'r', 0 };
		Ref<ActionDictionary> pool = new ActionDictionary(data.data(), uint32_t(data.size()));
		EXPECT_EQ(pool->size(), 3u);
		EXPECT_GE(pool->getChargedBytes(), 3 * sizeof(const char*));
		EXPECT_LE(pool->getChargedBytes(), ActionDictionary::bytesFor(data.data(), uint32_t(data.size())));
		EXPECT_EQ(context->getMemoryCount(), empty + pool->getChargedBytes());

		const uint64_t withPool = context->getMemoryCount();
		std::vector<ActionFunction2::Parameter> parameters(1000);
		const uint64_t parameterBytes = ActionFunction2::bytesFor(parameters);
		EXPECT_GE(parameterBytes, 1000 * sizeof(ActionFunction2::Parameter));
		Ref<ActionFunction2> function = new ActionFunction2(pool, L"", nullptr, 0, 4, 0, std::move(parameters));
		// Its record and parameters, and the object it is, with its members.
		EXPECT_GE(context->getMemoryCount(), withPool + parameterBytes + ActionContext::c_objectBytes);
		function = nullptr;
		EXPECT_EQ(context->getMemoryCount(), withPool);
		pool = nullptr;
		EXPECT_EQ(context->getMemoryCount(), empty);
	}
}

// A request counts until the host takes it.
TEST(MovieAccountTest, ARequestCountsUntilItIsTaken)
{
	Asm a;
	a.push({ Asm::str("FSCommand:go"), Asm::str("now") }).raw(op::GetUrl2, { 0 });
	PlayedMovie played(movieOfFrames({ doActions(a), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	played.step();
	const uint64_t withRequest = context->getMemoryCount();
	EXPECT_EQ(played.fsCommands(), (std::vector<std::pair<std::wstring, std::wstring>>{ { L"go", L"now" } }));
	// Its two texts with their zeros, and its record in the queue.
	const uint64_t given = withRequest - context->getMemoryCount();
	EXPECT_GE(given, (2 + 3 + 2) * sizeof(wchar_t));
	EXPECT_LE(given, (2 + 3 + 2) * sizeof(wchar_t) + 256);
	EXPECT_TRUE(played.warnings.empty());
}

}
