#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

void nothing(CallArgs&)
{
}

//! Deep enough that destroying it one object inside the other would pass any thread's stack.
constexpr int32_t ChainLength = 300000;

struct ChainCase
{
	const char* name;
	// Makes a new link that holds the previous one.
	std::function<Ref<ActionObject>(const Ref<ActionObject>& previous)> link;
};

const ChainCase c_chainCases[] = {
	{ "object member", [](const Ref<ActionObject>& previous) {
		Ref<ActionObject> o = new ActionObject();
		o->setMember(L"p", ActionValue(previous));
		return o; } },
	{ "array element", [](const Ref<ActionObject>& previous) {
		Ref<Array> a = new Array();
		a->push(ActionValue(previous));
		return Ref<ActionObject>(a); } },
	{ "property getter", [](const Ref<ActionObject>& previous) {
		Ref<ActionObject> o = new ActionObject();
		Ref<ActionFunction> getter = createNativeMethod(&nothing);
		getter->setMember(L"p", ActionValue(previous));
		o->addProperty(L"x", getter, nullptr);
		return o; } },
};

class DeepChainReleaseTest : public testing::TestWithParam<ChainCase>
{
};

}

// The last reference to the head of a chain 300,000 links long destroys the whole chain before
// the release returns, without going a level deeper on the stack per link.
TEST_P(DeepChainReleaseTest, AChainGoesWholeWhenItsHeadIsLetGo)
{
	AsArray::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionObject> head;
	{
		ActionContext::ObjectScope scope(context);
		for (int32_t i = 0; i < ChainLength; ++i)
			head = GetParam().link(head);
	}
	EXPECT_GE(context->getObjectCount(), ChainLength);
	head = nullptr;
	EXPECT_EQ(context->getObjectCount(), 0);

	// The same when the chain goes with the members of an object that holds it.
	Ref<ActionObject> holder = new ActionObject();
	{
		ActionContext::ObjectScope scope(context);
		Ref<ActionObject> chain;
		for (int32_t i = 0; i < ChainLength; ++i)
			chain = GetParam().link(chain);
		holder->setMember(L"chain", ActionValue(chain));
	}
	EXPECT_GE(context->getObjectCount(), ChainLength);
	holder->clearMembers();
	EXPECT_EQ(context->getObjectCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepChainReleaseTest, testing::ValuesIn(c_chainCases), caseName<ChainCase>);

// A chain that ends in a cycle goes whole at the collection; an object the chain's destruction
// lets go of is gone when the collection returns.
TEST(DeepChainTest, ACycleHeldByADeepChainGoesAtTheCollection)
{
	AsArray::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	{
		ActionContext::ObjectScope scope(context);
		Ref<Array> ring = new Array();
		ring->push(ActionValue(ring));
		Ref<ActionObject> chain = ring;
		for (int32_t i = 0; i < ChainLength; ++i)
		{
			Ref<ActionObject> o = new ActionObject();
			o->setMember(L"p", ActionValue(chain));
			chain = o;
		}
		ring->push(ActionValue(chain));
	}
	EXPECT_GE(context->getObjectCount(), ChainLength);
	EXPECT_EQ(context->collectCycles(), ChainLength + 1);
	EXPECT_EQ(context->getObjectCount(), 0);
}

// Arrays inside one another turn into text up to the bound; deeper ones add empty text, with one
// warning line for the whole conversion.
TEST(DeepChainTest, ArrayTextStopsAtTheNestingBound)
{
	AsArray::getInstance();
	auto nested = [](int32_t depth) {
		Ref<Array> array = new Array();
		array->push(ActionValue(L"x"));
		for (int32_t i = 1; i < depth; ++i)
		{
			Ref<Array> outer = new Array();
			outer->push(ActionValue(array));
			outer->push(ActionValue(L"y"));
			array = outer;
		}
		return array;
	};
	{
		korvane::test::LogCapture warnings(log::warning);
		Ref<Array> deepest = nested(Array::c_maxTextDepth);
		const std::wstring text = deepest->toString();
		EXPECT_EQ(text.substr(0, 4), L"x, y");
		EXPECT_EQ(text.size(), size_t(1 + 3 * (Array::c_maxTextDepth - 1)));
		// The arrays inside take their text from toString, with its separator.
		EXPECT_EQ(deepest->join(L"").size(), size_t(3 * Array::c_maxTextDepth - 4));
		EXPECT_TRUE(warnings.lines().empty());
	}
	{
		korvane::test::LogCapture warnings(log::warning);
		Ref<Array> deeper = nested(Array::c_maxTextDepth + 1);
		const std::wstring text = deeper->toString();
		// The innermost array printed adds nothing before its "y".
		EXPECT_EQ(text.substr(0, 4), L"y, y");
		EXPECT_EQ(text.size(), size_t(3 * Array::c_maxTextDepth - 2));
		EXPECT_EQ(deeper->join(L"").size(), size_t(3 * Array::c_maxTextDepth - 4));
		EXPECT_EQ(warnings.lines(), std::vector<std::wstring>(2, L"Array text cut short; arrays nested deeper than 256 levels"));
	}
	{
		korvane::test::LogCapture warnings(log::warning);
		Ref<Array> deep = nested(200000);
		EXPECT_EQ(deep->toString().size(), size_t(3 * Array::c_maxTextDepth - 2));
		EXPECT_EQ(warnings.lines().size(), 1u);
	}
}

namespace
{

/*! A frame's actions: n = n + 1 and one more link, `level`, 5,000 times; then `after`. */
Asm levels(const std::function<void(Asm&)>& level, const std::function<void(Asm&)>& after)
{
	Asm a;
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable)
		.label("top")
		.push({ Asm::str("i") }).op(op::GetVariable).push({ Asm::num(5000) }).op(op::Less2).op(op::Not).ifTrue("done");
	level(a);
	a.push({ Asm::str("i"), Asm::str("i") }).op(op::GetVariable).op(op::Increment).op(op::SetVariable)
		.push({ Asm::str("n"), Asm::str("n") }).op(op::GetVariable).op(op::ToNumber).op(op::Increment).op(op::SetVariable)
		.jump("top")
		.label("done");
	after(a);
	return a;
}

struct ChainMovieCase
{
	const char* name;
	std::function<void(Asm&)> level;
	std::function<void(Asm&)> after;
	// The trace each frame writes; none when null.
	std::wstring (*trace)();
	// Whether text conversion is cut short (once per movie).
	bool cut = false;
};

// The arrays at the bound print "x" each; the one beyond adds nothing.
std::wstring boundText()
{
	std::wstring text = L"x";
	for (int32_t i = 1; i < Array::c_maxTextDepth; ++i)
		text += L", x";
	return text;
}

const ChainMovieCase c_chainMovieCases[] = {
	// o = {p: o}
	{ "object chain", [](Asm& a) {
		a.push({ Asm::str("o"), Asm::str("p"), Asm::str("o") }).op(op::GetVariable).push({ Asm::num(1) }).op(op::InitObject)
			.op(op::SetVariable); }, [](Asm&) {}, nullptr },
	// a = [a]
	{ "array chain", [](Asm& a) {
		a.push({ Asm::str("a"), Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1) }).op(op::InitArray).op(op::SetVariable); },
		[](Asm&) {}, nullptr },
	// a = [a, "x"]; trace(a): far past the bound, the text is that of the bound.
	{ "trace of a deep array", [](Asm& a) {
		a.push({ Asm::str("a"), Asm::str("x"), Asm::str("a") }).op(op::GetVariable).push({ Asm::num(2) }).op(op::InitArray)
			.op(op::SetVariable); },
		[](Asm& a) { a.push({ Asm::str("a") }).op(op::GetVariable).op(op::Trace); }, &boundText, true },
	// o = {__proto__: o}; trace(o.missing): the lookup follows the chain only so far.
	{ "lookup along a deep prototype chain", [](Asm& a) {
		a.push({ Asm::str("o"), Asm::str("__proto__"), Asm::str("o") }).op(op::GetVariable).push({ Asm::num(1) }).op(op::InitObject)
			.op(op::SetVariable); },
		[](Asm& a) { a.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("missing") }).op(op::GetMember).op(op::Trace); },
		[] { return std::wstring(L"undefined"); } },
};

class DeepChainMovieTest : public testing::TestWithParam<ChainMovieCase>
{
};

/*! Frames the chain grows for: 600,000 links, or 300,000 where sanitizers slow every frame's walk of
 * the chain down, still deeper than any thread's stack would let a teardown one link inside the other go.
 */
constexpr int32_t c_chainFrames = korvane::test::SanitizerBuild ? 60 : 120;

}

// A movie that makes a chain 5,000 links deeper every frame plays its frames and its player is
// destroyed with the chain.
TEST_P(DeepChainMovieTest, PlaysAndIsDestroyed)
{
	const ChainMovieCase& c = GetParam();
	const Bytes frame = doActions(levels(c.level, c.after));
	const std::wstring expected = c.trace ? c.trace() : std::wstring();
	Lines warnings;
	{
		PlayedMovie played(movieOfFrames({ frame, showFrame(), frame, showFrame() }, 2));
		for (int32_t i = 0; i < c_chainFrames; ++i)
		{
			const Lines& traces = played.step();
			ASSERT_TRUE(played.ran);
			if (c.trace)
			{
				ASSERT_EQ(traces.size(), 1u);
				if (!traces.empty())
				{
					EXPECT_EQ(traces[0], expected);
				}
			}
			else
				EXPECT_TRUE(traces.empty());
			warnings.insert(warnings.end(), played.warnings.begin(), played.warnings.end());
		}
		ActionValue n;
		ASSERT_TRUE(played.root()->getMember(L"n", n));
		EXPECT_EQ(n.asNumber(), float(c_chainFrames * 5000));
		korvane::test::LogCapture teardown(log::warning);
		played.player->destroy();
		played.player = nullptr;
		const Lines lines = teardown.lines();
		warnings.insert(warnings.end(), lines.begin(), lines.end());
	}
	// The cut text is reported once for the movie; nothing else is.
	size_t cut = 0;
	for (const std::wstring& line : warnings)
	{
		if (line == L"Array text cut short; arrays nested deeper than 256 levels")
			++cut;
		else
			EXPECT_EQ(line.rfind(L"Warnings of this movie repeated;", 0), 0u) << line;
	}
	EXPECT_EQ(cut, c.cut ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Movies, DeepChainMovieTest, testing::ValuesIn(c_chainMovieCases), caseName<ChainMovieCase>);
