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
#include "Flash/Action/Classes/Array.h"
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
 * the room of three elements (48, and as much again once the arrays' room doubles past the step) and
 * some 51 code units of text, names included (204): the account's bound comes at some 540,000 steps,
 * short of 640,000 objects, 2,000,000 members or elements (1,048,576 in one array) and 33,554,432
 * code units.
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

//! Doublings of the array the shapes copy: 262,144 elements, whose room is 4 MB.
constexpr int32_t c_copiedDoublings = 18;

/*! text = "x," doubled c_copiedDoublings times; src = text.split(","), a piece for each; then every
 * frame the set-up's loop keeps in a, while time allows, each array `make` hands back once
 * splice(0, 2e6) has emptied it: an empty array that keeps the room it had.
 */
Bytes emptiedArraysMovie(void (*make)(Asm&))
{
	Asm a = setUp(-1);
	a.push({ Asm::str("text"), Asm::str("x,") }).op(op::SetVariable);
	for (int32_t i = 0; i < c_copiedDoublings; ++i)
		var(var(a.push({ Asm::str("text") }), "text"), "text").op(op::Add2).op(op::SetVariable);
	var(a.push({ Asm::str("src"), Asm::str(","), Asm::num(1) }), "text").push({ Asm::str("split") }).op(op::CallMethod).op(op::SetVariable);
	return keepingMovie(a, [make](Asm& b) {
		make(b);
		b.storeRegister(1).op(op::Pop);
		b.push({ Asm::num(2e6f), Asm::num(0), Asm::num(2), Asm::reg(1), Asm::str("splice") }).op(op::CallMethod).op(op::Pop);
		inArray(b.push({ Asm::reg(1) }));
	});
}

struct ArrayShape
{
	const char* name;
	//! Pushes a new array of as many elements as src.
	void (*make)(Asm&);
};

const ArrayShape c_arrayShapes[] = {
	{ "concat", [](Asm& a) { var(a.push({ Asm::num(0) }), "src").push({ Asm::str("concat") }).op(op::CallMethod); } },
	{ "slice", [](Asm& a) { var(a.push({ Asm::num(0), Asm::num(1) }), "src").push({ Asm::str("slice") }).op(op::CallMethod); } },
	// src.concat().splice(0, 2e6): the elements splice took out.
	{ "splice", [](Asm& a) {
		var(a.push({ Asm::num(2e6f), Asm::num(0), Asm::num(2), Asm::num(0) }), "src").push({ Asm::str("concat") }).op(op::CallMethod)
			.push({ Asm::str("splice") }).op(op::CallMethod);
	} },
	{ "split", [](Asm& a) { var(a.push({ Asm::str(","), Asm::num(1) }), "text").push({ Asm::str("split") }).op(op::CallMethod); } },
};

class EmptiedArrayTest : public testing::TestWithParam<ArrayShape>
{
};

//! Frames of the emptied arrays: the bound comes within the first few.
constexpr int32_t c_emptiedFrames = 12;

/* An array emptied by splice counted as one object, while it kept the room of the 262,144 elements it
 * had (4 MB): a movie that kept such arrays reached gigabytes with no line. The room counts now, from
 * whatever made the array: the movie is stopped at the account's bound with one line, and the account
 * counts the room of every array it kept.
 */
TEST_P(EmptiedArrayTest, TheRoomAnArrayKeepsCounts)
{
	const uint64_t before = residentBytes();
	PlayedMovie played(movieOfFrames({ emptiedArraysMovie(GetParam().make), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	const MemoryCharge held = roomLeftUnderSanitizers(context);
	EXPECT_EQ(playWithinTheBound(played, c_emptiedFrames, before), Lines{ c_memoryStop });

	ActionValue kept;
	ASSERT_TRUE(played.root()->getMember(L"a", kept));
	const Array* arrays = checkedCast<Array>(kept.getObject());
	ASSERT_TRUE(arrays);
	EXPECT_GT(arrays->size(), 1u);
	for (uint32_t i = 0; i < arrays->size(); ++i)
		EXPECT_EQ(checkedCast<Array>((*arrays)[i].getObject())->size(), 0u);
	const uint64_t room = uint64_t(arrays->size()) << c_copiedDoublings;
	EXPECT_GE(context->getMemoryCount(), held.bytes() + room * ActionContext::c_elementBytes);
}

INSTANTIATE_TEST_SUITE_P(Arrays, EmptiedArrayTest, testing::ValuesIn(c_arrayShapes), caseName<ArrayShape>);

//! Class objects every movie shares, each with a prototype: 32 objects, more than one movie's members fill at 65,536 each.
const char* const c_sharedClasses[] = { "Object", "Array", "Boolean", "Error", "Button", "Date", "Function", "LoadVars",
	"LocalConnection", "MovieClip", "MovieClipLoader", "Number", "String", "TextField", "Sound", "XML" };

constexpr int32_t c_sharedObjects = 2 * int32_t(std::size(c_sharedClasses));

/*! t = the shared classes and their prototypes; then every frame, while time allows,
 * t[n % 32]["k" + n] = 1: names of the movie's own on objects it shares with every movie.
 */
Bytes sharedMembersMovie()
{
	Asm a = setUp(-1);
	a.push({ Asm::str("t"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	for (const char* name : c_sharedClasses)
	{
		var(var(a, name).push({ Asm::num(1) }), "t").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
		var(var(a, name).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::num(1) }), "t").push({ Asm::str("push") })
			.op(op::CallMethod).op(op::Pop);
	}
	return keepingMovie(a, [](Asm& b) {
		var(var(b, "t"), "n").push({ Asm::num(float(c_sharedObjects)) }).op(op::Modulo).op(op::GetMember);
		var(b.push({ Asm::str("k") }), "n").op(op::Add2).push({ Asm::num(1) }).op(op::SetMember);
	}, int32_t(ActionContext::c_maxMembers));
}

//! Whether the name is one sharedMembersMovie puts: "k" and digits.
bool isNamePut(const std::wstring& name)
{
	return name.size() > 1 && name[0] == L'k' && std::all_of(name.begin() + 1, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

//! The names sharedMembersMovie put on the objects.
std::vector<std::wstring> namesPut(const ActionObject* object)
{
	std::vector<std::wstring> names;
	for (const auto& member : object->getLocalMembers())
	{
		if (isNamePut(member.first))
			names.push_back(member.first);
	}
	return names;
}

//! The shared objects a movie put names on, cleared of them however the test ends.
struct SharedObjects
{
	std::vector<Ref<ActionObject>> objects;

	size_t namesPut() const
	{
		size_t count = 0;
		for (const Ref<ActionObject>& object : objects)
			count += ::namesPut(object).size();
		return count;
	}

	~SharedObjects()
	{
		for (const Ref<ActionObject>& object : objects)
		{
			for (const std::wstring& name : ::namesPut(object))
				object->deleteMember(name);
		}
	}
};

//! Members the movie's own objects leave it: its names on the shared objects take it to its bound, some 4,000 on each.
constexpr uint64_t c_sharedRoom = 131072;

//! Frames enough for the movie to put that many on the shared objects, however its frames are cut.
constexpr int32_t c_sharedFrames = 2000;

//! Objects of the movie's own on its root, holding all but `room` of its bound of members.
void fillOwnMembers(PlayedMovie& played, uint64_t room)
{
	ActionContext* context = played.player->getContext();
	const ActionContext::ObjectScope scope(context);
	for (int32_t i = 0; context->getMemberCount() + room < ActionContext::c_maxMembers; ++i)
	{
		Ref<ActionObject> object = new ActionObject();
		for (uint32_t j = 1; j < ActionObject::c_maxMembers && context->getMemberCount() + room < ActionContext::c_maxMembers; ++j)
			object->setMember(std::to_wstring(j), ActionValue(1.0f));
		played.root()->setMember(L"own" + std::to_wstring(i), ActionValue(object));
	}
}

/* A member a movie put on an object every movie shares (a class object, a prototype) counted as
 * text only: spread over enough of them, 65,536 on each, a movie's members passed its bound with no
 * line. They are its own now: each counts against its bound of members, with its record in its
 * account, and the movie is stopped at the bound with its line. They stay on the shared objects once
 * the movie ends, for later movies, until deleted.
 */
TEST(MovieAccountTest, MembersOnSharedObjectsCountAgainstTheMovieThatPutThem)
{
	const uint64_t before = residentBytes();
	PlayedMovie played(movieOfFrames({ sharedMembersMovie(), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	fillOwnMembers(played, c_sharedRoom);
	const uint64_t members = context->getMemberCount();
	const uint64_t memory = context->getMemoryCount();
	played.step();
	SharedObjects shared;
	ActionValue t;
	ASSERT_TRUE(played.root()->getMember(L"t", t));
	const Array* objects = checkedCast<Array>(t.getObject());
	ASSERT_TRUE(objects);
	ASSERT_EQ(objects->size(), uint32_t(c_sharedObjects));
	for (uint32_t i = 0; i < objects->size(); ++i)
	{
		shared.objects.push_back((*objects)[i].getObject());
		ASSERT_TRUE(shared.objects.back());
		ASSERT_FALSE(shared.objects.back()->getOwner());
	}

	Lines lines;
	for (int32_t frame = 0; frame < c_sharedFrames && lines.empty(); ++frame)
		lines = playWithinTheBound(played, 1, before);
	EXPECT_EQ(lines, Lines{ stopLine(ActionContext::c_maxMembers, L"members and properties") });
	EXPECT_EQ(playWithinTheBound(played, 3, before), Lines{});
	// Some of the room went to the set-up's own members.
	const size_t put = shared.namesPut();
	EXPECT_GE(put, c_sharedRoom - 1024);
	EXPECT_GE(context->getMemberCount(), members + put);
	EXPECT_LE(context->getMemberCount(), ActionContext::c_maxMembers);
	EXPECT_GE(context->getMemoryCount(), memory + put * ActionContext::c_memberBytes);

	played.player->destroy();
	EXPECT_EQ(shared.namesPut(), put);
}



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
