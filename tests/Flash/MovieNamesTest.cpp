#include <algorithm>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction1.h"
#include "Flash/Action/ActionFunction2.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/MemoryAccount.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashEditInstance.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashSprite.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// The names a movie gives what it makes, and the texts of its text fields, are text of the movie:
// they count against its bound of text like the texts its scripts keep as values.

namespace
{
// A namespace of its own: a unity batch puts other movie tests' helpers beside these.
namespace names
{

const std::wstring c_textStop = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxText) + L" characters of text in one movie";

//! The lines of the per-frame budget, whichever stops a frame first.
bool isBudgetLine(const std::wstring& line)
{
	return line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_workBudget) + L" units of text and array work in one execution"
		|| line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_actionBudget) + L" actions in one execution"
		|| line == L"Script stopped; more than 100 ms of actions in one execution";
}

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes "c" + n + s: a name of 65,536 code units and more, of its own for the n-th.
Asm& longName(Asm& a)
{
	return var(var(a.push({ Asm::str("c") }), "n").op(op::Add2), "s").op(op::Add2);
}

//! Pushes n + 1, a depth of its own for the n-th clip.
Asm& depth(Asm& a)
{
	return var(a, "n").push({ Asm::num(1) }).op(op::Add2);
}

//! a.push(<the value on the stack>), dropped.
Asm& keep(Asm& a)
{
	return var(a.push({ Asm::num(1) }), "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
}

//! Pushes this.createEmptyMovieClip(<name pushed by `name`>, n + 1).
Asm& createClip(Asm& a, const std::function<void(Asm&)>& name)
{
	depth(a);
	name(a);
	return var(a.push({ Asm::num(2) }), "this").push({ Asm::str("createEmptyMovieClip") }).op(op::CallMethod);
}

struct NameCase
{
	const char* name;
	//! Run once, before the frames: a = [], n = 0 and s are there already.
	std::function<void(Asm&)> setUp;
	//! Makes the n-th holder of a long name and keeps it; the frames repeat it without end.
	std::function<void(Asm&)> make;
	//! How many holders the movie keeps.
	std::function<size_t(const PlayedMovie&)> made;
	//! Code units of each name.
	uint64_t length;
};

//! Clips on the root's display list.
size_t clipsOf(const PlayedMovie& played)
{
	return played.root()->getDisplayList().getLayers().size();
}

//! Elements of the root's array a.
size_t keptOf(const PlayedMovie& played)
{
	ActionValue a;
	const Array* array = played.root()->getMember(L"a", a) && a.isObject() ? checkedCast<Array>(static_cast<Object*>(a.getObject())) : nullptr;
	return array ? array->size() : 0;
}

//! o = this.createEmptyMovieClip("o", 1), the clip the copies are made of; n = 1.
void makeOriginal(Asm& a)
{
	a.push({ Asm::str("o") });
	createClip(a, [](Asm& b) { b.push({ Asm::str("o") }); }).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
}

//! "c", a number and s.
constexpr uint64_t c_longName = 65536 + 2;

const std::string c_parameter(32500, 'p');
const std::string c_functionName(16000, 'f');

const NameCase c_nameCases[] = {
	{ "clips made by createEmptyMovieClip", [](Asm&) {}, [](Asm& a) { createClip(a, longName).op(op::Pop); }, clipsOf, c_longName },
	// 600 clips made first, their names each replaced by a long one.
	{ "clips renamed through _name", [](Asm& a) {
		a.label("made");
		var(a, "n").push({ Asm::num(600) }).op(op::Less2).op(op::Not).ifTrue("all");
		keep(createClip(a, [](Asm& b) { b.push({ Asm::str("c") }); }));
		var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
		a.jump("made").label("all");
		a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable); },
		[](Asm& a) {
			var(a, "a");
			var(a, "n").op(op::GetMember).push({ Asm::str("_name") });
			longName(a).op(op::SetMember);
		}, clipsOf, c_longName },
	{ "clips copied by duplicateMovieClip", makeOriginal,
		[](Asm& a) {
			depth(a);
			longName(a).push({ Asm::num(2) });
			var(a, "o").push({ Asm::str("duplicateMovieClip") }).op(op::CallMethod).op(op::Pop);
		}, clipsOf, c_longName },
	{ "clips copied by CloneSprite", makeOriginal,
		[](Asm& a) {
			var(a, "o");
			longName(a);
			depth(a).op(op::CloneSprite);
		}, clipsOf, c_longName },
	{ "functions with a long parameter name", [](Asm&) {},
		[](Asm& a) { keep(a.defineFunction2("", 1, 0, { { 0, c_parameter } }).endFunction()); }, keptOf, c_parameter.size() },
	{ "functions of DefineFunction2 with a long name", [](Asm&) {},
		[](Asm& a) { keep(var(a.defineFunction2(c_functionName, 1, 0, {}).endFunction(), c_functionName.c_str())); }, keptOf, c_functionName.size() },
	{ "functions of DefineFunction with a long name", [](Asm&) {},
		[](Asm& a) { keep(var(a.defineFunction(c_functionName, {}).endFunction(), c_functionName.c_str())); }, keptOf, c_functionName.size() },
};

//! Holders a frame makes.
constexpr int32_t c_madeAFrame = 64;

/*! s = a text of 65,536 code units; a = []; n = 0; the case's set-up; then every frame, without
 * end: c_madeAFrame times the case's holder made and kept, n++.
 */
Bytes nameKeepingMovie(const NameCase& c)
{
	Asm a;
	a.push({ Asm::str("s"), Asm::str("x") }).op(op::SetVariable);
	for (int32_t i = 0; i < 16; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	c.setUp(a);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	a.label("loop");
	var(a, "i").push({ Asm::num(float(c_madeAFrame)) }).op(op::Less2).op(op::Not).ifTrue("done");
	c.make(a);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	var(a.push({ Asm::str("i") }), "i").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("done");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! Frames enough to reach the bound at c_madeAFrame names a frame.
constexpr int32_t c_frames = 100;

class NameBoundTest : public testing::TestWithParam<NameCase>
{
};

/* Clips named with 65,536 code units, and functions with a parameter or a name of tens of
 * thousands, each kept, grew memory by megabytes a frame without a line, until allocations failed
 * and the process ended. Each copy of a name counts against the movie's bound of text: the script
 * is stopped with one line, nothing more is made, and what the movie holds stays within the bound
 * over the frames that follow.
 */
TEST_P(NameBoundTest, AMovieKeepingLongNamesIsStoppedAtItsBound)
{
	const NameCase& c = GetParam();
	PlayedMovie played(movieOfFrames({ nameKeepingMovie(c), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	Lines lines;
	auto stopped = [&] { return std::count(lines.begin(), lines.end(), c_textStop) > 0; };
	// Twice the names the bound holds end the frames all the same: a movie whose names went uncounted would go on.
	const size_t ceiling = size_t(2 * ActionContext::c_maxText / c.length);
	for (int32_t i = 0; i < c_frames && !stopped() && c.made(played) < ceiling; ++i)
	{
		played.step();
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
	}
	ASSERT_TRUE(stopped());
	const uint64_t held = context->getTextCount();
	const size_t made = c.made(played);
	EXPECT_LE(held, ActionContext::c_maxText);
	EXPECT_GT(made, 0u);
	for (int32_t i = 0; i < 10; ++i)
	{
		played.step();
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
		EXPECT_LE(context->getTextCount(), held);
		EXPECT_EQ(c.made(played), made);
	}
	lines.erase(std::remove_if(lines.begin(), lines.end(), isBudgetLine), lines.end());
	EXPECT_EQ(lines, Lines{ c_textStop });
}

INSTANTIATE_TEST_SUITE_P(Holders, NameBoundTest, testing::ValuesIn(c_nameCases), caseName<NameCase>);

//! A context of its own whose account already holds all but `room` code units of its bound.
class NearlyFull
{
public:
	explicit NearlyFull(uint64_t room)
	:	context(new ActionContext(nullptr, nullptr, nullptr))
	,	m_scope(context)
	,	m_units(ActionContext::c_maxText - room)
	,	m_account(ActionContext::chargeText(m_units))
	{
	}

	~NearlyFull() { m_account->refund(m_units); }

	NearlyFull(const NearlyFull&) = delete;

	NearlyFull& operator=(const NearlyFull&) = delete;

	//! Units held beyond what the account was filled with.
	uint64_t added() const { return context->getTextCount() - m_units; }

	Ref<ActionContext> context;

private:
	ActionContext::ObjectScope m_scope;
	uint64_t m_units;
	MemoryAccount* m_account;
};

/* A clip's name counts while the clip keeps it: a longer name adds the difference, a shorter one
 * gives it back, and the clip's end gives back the rest. A name past the bound is refused with the
 * bound's line, the clip keeping its old one.
 */
TEST(MovieNamesTest, AClipsNameCountsWhileTheClipKeepsIt)
{
	AsObject::getInstance();
	const Ref<FlashSprite> sprite = new FlashSprite(1, 0);
	sprite->addFrame(new FlashFrame());
	korvane::test::LogCapture warnings(log::warning);
	{
		NearlyFull full(100);
		Ref<FlashCharacterInstance> clip = sprite->createInstance(full.context, nullptr);
		ASSERT_TRUE(clip);
		const uint64_t base = full.added();
		EXPECT_TRUE(clip->setName(std::wstring(60, 'a')));
		EXPECT_EQ(full.added(), base + 60);
		EXPECT_TRUE(clip->setName(std::wstring(20, 'b')));
		EXPECT_EQ(full.added(), base + 20);
		EXPECT_FALSE(clip->setName(std::wstring(base + 101, 'c')));
		EXPECT_EQ(clip->getName(), std::wstring(20, 'b'));
		EXPECT_EQ(full.added(), base + 20);
		clip = nullptr;
		EXPECT_EQ(full.added(), 0u);
	}
	EXPECT_EQ(warnings.lines(), Lines{ c_textStop });
}

/* A script function keeps a copy of its name, and of its parameters' names, from the block that
 * defines it: each counts while the function lives.
 */
TEST(MovieNamesTest, AFunctionsNamesCountWhileItLives)
{
	AsObject::getInstance();
	const uint8_t body[] = { 0 };
	NearlyFull full(1000);
	const uint64_t before = full.added();
	Ref<ActionFunction> second = new ActionFunction2(nullptr, L"named", body, 0, 4, 0,
		{ ActionFunction2::Parameter{ L"first", 1 }, ActionFunction2::Parameter{ L"second", 0 } });
	const uint64_t withSecond = full.added();
	Ref<ActionFunction> first = new ActionFunction1(nullptr, L"plain", body, 0);
	const uint64_t withFirst = full.added();
	// Whatever else a function holds (its "__proto__"), the same for both kinds.
	const uint64_t own = withFirst - withSecond - 5;
	EXPECT_EQ(withSecond - before, own + 5 + 5 + 6);
	second = nullptr;
	first = nullptr;
	EXPECT_EQ(full.added(), before);
}

/* A text field's lines are text of its movie: replacing them counts the difference, plain or HTML,
 * and a text past the bound is refused, the field keeping its lines.
 */
TEST(MovieNamesTest, ATextFieldsTextCountsWhileTheFieldKeepsIt)
{
	AsObject::getInstance();
	const Ref<FlashEdit> edit = new FlashEdit(1, SwfRect{}, 0, 240, SwfColor{}, L"", 0, 0, 0, false, false);
	korvane::test::LogCapture warnings(log::warning);
	{
		NearlyFull full(100);
		Ref<FlashEditInstance> field = new FlashEditInstance(full.context, nullptr, edit, L"");
		const uint64_t base = full.added();
		EXPECT_TRUE(field->setText(std::wstring(50, 'a')));
		EXPECT_EQ(full.added(), base + 50);
		EXPECT_TRUE(field->setHtmlText(L"<p>abc</p><p>de</p>"));
		EXPECT_EQ(full.added(), base + 5);
		EXPECT_FALSE(field->setText(std::wstring(base + 101, 'c')));
		std::vector<std::wstring> lines;
		field->getTextLines(lines);
		EXPECT_EQ(lines, (std::vector<std::wstring>{ L"abc", L"de" }));
		EXPECT_EQ(full.added(), base + 5);
		field = nullptr;
		EXPECT_EQ(full.added(), 0u);
	}
	EXPECT_EQ(warnings.lines(), Lines{ c_textStop });
}

}
}
