#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionSuper.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"
#include "Flash/Action/Classes/Tween.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

void nothing(CallArgs&)
{
}

// The classes shared by every movie exist before any context's code runs (the global object makes them).
void makeSharedClasses()
{
	AsArray::getInstance();
	As_mx_transitions_Tween::getInstance();
}

TEST(ScriptCycleTest, ObjectsBelongToTheContextWhoseCodeMadeThem)
{
	makeSharedClasses();
	Ref<ActionContext> first = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionContext> second = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionObject> before = new ActionObject();
	EXPECT_EQ(before->getOwner(), nullptr);
	{
		ActionContext::ObjectScope scope(first);
		Ref<ActionObject> a = new ActionObject();
		Ref<Array> b = new Array();
		EXPECT_EQ(a->getOwner(), first.ptr());
		EXPECT_EQ(b->getOwner(), first.ptr());
		{
			// The innermost scope decides; a copy is a new object of it.
			ActionContext::ObjectScope inner(second);
			Ref<ActionObject> c = new ActionObject(*a);
			EXPECT_EQ(c->getOwner(), second.ptr());
			EXPECT_EQ(second->getObjectCount(), 1);
		}
		EXPECT_EQ(second->getObjectCount(), 0);
		EXPECT_EQ(first->getObjectCount(), 2);
		a = nullptr;
		EXPECT_EQ(first->getObjectCount(), 1);
		EXPECT_EQ(b->getOwner(), first.ptr());
		// While its code runs, nothing is collected: the interpreter holds objects it does not count.
		b->push(ActionValue(b));
		b = nullptr;
		EXPECT_EQ(first->collectCycles(), 0);
		EXPECT_EQ(first->getObjectCount(), 1);
	}
	EXPECT_EQ(first->collectCycles(), 1);
	EXPECT_EQ(first->getObjectCount(), 0);
	Ref<ActionObject> after = new ActionObject();
	EXPECT_EQ(after->getOwner(), nullptr);
}

struct CycleCase
{
	const char* name;
	// Makes objects that hold one another in the context's scope; returns one of them and how many there are.
	std::function<Ref<ActionObject>(ActionContext* context, int32_t& outCount)> make;
};

const CycleCase c_cycleCases[] = {
	{ "array holding itself", [](ActionContext*, int32_t& count) {
		Ref<Array> a = new Array();
		a->push(ActionValue(1.0f));
		a->push(ActionValue(a));
		count = 1;
		return Ref<ActionObject>(a); } },
	{ "objects naming each other", [](ActionContext*, int32_t& count) {
		Ref<ActionObject> o = new ActionObject();
		Ref<ActionObject> p = new ActionObject();
		o->setMember(L"p", ActionValue(p));
		p->setMember(L"o", ActionValue(o));
		count = 2;
		return o; } },
	{ "a property whose getter names its object", [](ActionContext*, int32_t& count) {
		Ref<ActionObject> o = new ActionObject();
		Ref<ActionFunction> getter = createNativeMethod(&nothing);
		getter->setMember(L"owner", ActionValue(o));
		o->addProperty(L"x", getter, nullptr);
		count = 2;
		return o; } },
	{ "a ring of three through an array", [](ActionContext*, int32_t& count) {
		Ref<ActionObject> o = new ActionObject();
		Ref<Array> a = new Array();
		Ref<ActionObject> p = new ActionObject();
		o->setMember(L"a", ActionValue(a));
		a->push(ActionValue(p));
		p->setMember(L"__proto__", ActionValue(o));
		count = 3;
		return p; } },
	{ "super kept by its object", [](ActionContext*, int32_t& count) {
		Ref<ActionObject> o = new ActionObject();
		o->setMember(L"s", ActionValue(Ref<ActionSuper>(new ActionSuper(o))));
		count = 2;
		return o; } },
	{ "a tween kept by its target", [](ActionContext* context, int32_t& count) {
		Ref<ActionObject> o = new ActionObject();
		Ref<ActionFunction> setter = createNativeMethod(&nothing);
		o->addProperty(L"x", nullptr, setter);
		// The tween's onFrame function is one more object.
		o->setMember(L"t", ActionValue(Ref<Tween>(new Tween(o, context, L"x", nullptr, 0.0f, 1.0f, 1.0f))));
		count = 4;
		return o; } },
};

class ScriptCycleCollectionTest : public testing::TestWithParam<CycleCase>
{
};

// Held from outside, a cycle and all it reaches stay as they are; let go, the collection frees it whole.
TEST_P(ScriptCycleCollectionTest, FreesWhatOnlyItsOwnCycleHolds)
{
	makeSharedClasses();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionObject> held;
	int32_t count = 0;
	{
		ActionContext::ObjectScope scope(context);
		held = GetParam().make(context, count);
	}
	ASSERT_EQ(context->getObjectCount(), count);

	int32_t references = 0;
	held->visitReferences([&](const ActionObject*) { ++references; });
	EXPECT_GT(references, 0);
	EXPECT_EQ(context->collectCycles(), 0);
	EXPECT_EQ(context->getObjectCount(), count);
	int32_t referencesAfter = 0;
	held->visitReferences([&](const ActionObject*) { ++referencesAfter; });
	EXPECT_EQ(referencesAfter, references);

	held = nullptr;
	EXPECT_EQ(context->getObjectCount(), count);
	EXPECT_EQ(context->collectCycles(), count);
	EXPECT_EQ(context->getObjectCount(), 0);
	EXPECT_EQ(context->getReferenceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cycles, ScriptCycleCollectionTest, testing::ValuesIn(c_cycleCases), caseName<CycleCase>);

// A context that goes frees the cycles left among its objects; one held elsewhere outlives it and no longer names it.
TEST(ScriptCycleTest, AContextsEndFreesItsCyclesAndForgetsTheRest)
{
	makeSharedClasses();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	Ref<ActionObject> kept;
	{
		ActionContext::ObjectScope scope(context);
		Ref<Array> cycle = new Array();
		cycle->push(ActionValue(cycle));
		kept = new ActionObject();
		kept->setMember(L"self", ActionValue(kept));
		kept->setMember(L"n", ActionValue(2.0f));
	}
	EXPECT_EQ(context->getObjectCount(), 2);
	context = nullptr;
	EXPECT_EQ(kept->getOwner(), nullptr);
	ActionValue n;
	EXPECT_TRUE(kept->getMember(L"n", n));
	EXPECT_EQ(n.asNumber(), 2.0f);
	kept->clearMembers();
}

// A tween alone holds its context: its end ends the context, which leaves the tween to finish going.
TEST(ScriptCycleTest, AnObjectWhoseEndEndsItsContextIsLeftToIt)
{
	makeSharedClasses();
	Ref<Tween> tween;
	Ref<ActionObject> kept;
	{
		Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
		ActionContext::ObjectScope scope(context);
		tween = new Tween(nullptr, context, L"x", nullptr, 0.0f, 1.0f, 1.0f);
		kept = new ActionObject();
		EXPECT_EQ(kept->getOwner(), context.ptr());
	}
	tween = nullptr;
	EXPECT_EQ(kept->getOwner(), nullptr);
}

// The objects a script makes are its context's: those it leaves holding only one another go at the
// collection, those its variables still reach stay.
TEST(ScriptCycleTest, AScriptsCyclesGoWhenNothingElseReachesThem)
{
	ScriptRunner runner;
	Asm make;
	// a = [1]; a.push(a); o = new Object(); p = new Object(); o.p = p; p.o = o; kept = [o];
	make.push({ Asm::str("a"), Asm::num(1), Asm::num(1) }).op(op::InitArray).op(op::SetVariable)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable)
		.push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("o"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("p"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("p"), Asm::str("p") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("p") }).op(op::GetVariable).push({ Asm::str("o"), Asm::str("o") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::str("kept"), Asm::str("o") }).op(op::GetVariable).push({ Asm::num(1) }).op(op::InitArray).op(op::SetVariable)
		.end();
	runner.run(make);
	runner.context->getPool().flush();
	EXPECT_EQ(runner.context->getObjectCount(), 4);
	EXPECT_EQ(runner.context->collectCycles(), 0);

	auto drop = [&](std::initializer_list<const char*> names) {
		Asm a;
		for (const char* name : names)
			a.push({ Asm::str(name) }).op(op::Delete2).op(op::Pop);
		runner.run(a.end());
		runner.context->getPool().flush();
	};
	// The array only holds itself; the pair is still reached through "kept".
	drop({ "a", "o", "p" });
	EXPECT_EQ(runner.context->getObjectCount(), 4);
	EXPECT_EQ(runner.context->collectCycles(), 1);
	EXPECT_EQ(runner.context->getObjectCount(), 3);
	Asm trace;
	trace.push({ Asm::str("kept") }).op(op::GetVariable).push({ Asm::str("0") }).op(op::GetMember).push({ Asm::str("p") }).op(op::GetMember)
		.push({ Asm::str("o") }).op(op::GetMember).push({ Asm::str("p") }).op(op::GetMember).op(op::TypeOf).op(op::Trace).end();
	EXPECT_EQ(runner.run(trace), Traces{ L"object" });
	runner.context->getPool().flush();

	// Without "kept" the array goes at once, the pair at the collection.
	drop({ "kept" });
	EXPECT_EQ(runner.context->getObjectCount(), 2);
	EXPECT_EQ(runner.context->collectCycles(), 2);
	EXPECT_EQ(runner.context->getObjectCount(), 0);
}

//! References visited by a visit in pieces, each with the times it was visited.
using Visits = std::map<const ActionObject*, int32_t>;

//! Goes on with the visit of the object, `budget` references at a time, until it is whole or has moved.
ActionObject::Visited visitOn(const ActionObject* object, ActionObject::VisitCursor& cursor, uint32_t budget, Visits& visits)
{
	uint32_t spent = 0;
	return object->visitSomeReferences([&](const ActionObject* held) { ++visits[held]; }, cursor, budget, spent);
}

/* A collection goes through a large object in pieces, while scripts run between them. Its tables go
 * on by name, so that a name added or removed meanwhile moves no other; its elements by index, from
 * the first again once they moved (one taken from the front), so that none is passed over; only
 * elements added at the end are not a move.
 */
TEST(ScriptCycleTest, AVisitInPiecesPassesNoReferenceOver)
{
	makeSharedClasses();
	constexpr int32_t c_count = 3000;
	constexpr uint32_t c_piece = 1000;
	const auto name = [](int32_t i) { return L"m" + std::to_wstring(10000 + i); };
	Ref<ActionObject> holder = new ActionObject();
	std::vector<Ref<ActionObject>> members;
	for (int32_t i = 0; i < c_count; ++i)
	{
		members.push_back(new ActionObject());
		holder->setMember(name(i), ActionValue(members.back()));
	}
	Visits visits;
	ActionObject::VisitCursor cursor;
	EXPECT_EQ(visitOn(holder, cursor, c_piece, visits), ActionObject::Visited::Partly);
	EXPECT_EQ(visits.size(), size_t(c_piece));
	// One visited goes and one not yet visited; one is added before the cursor and one after it.
	holder->deleteMember(name(0));
	holder->deleteMember(name(2500));
	Ref<ActionObject> before = new ActionObject();
	Ref<ActionObject> after = new ActionObject();
	holder->setMember(name(500) + L"x", ActionValue(before));
	holder->setMember(name(2999) + L"x", ActionValue(after));
	while (visitOn(holder, cursor, c_piece, visits) == ActionObject::Visited::Partly)
	{
	}
	for (int32_t i = 0; i < c_count; ++i)
		EXPECT_EQ(visits[members[size_t(i)]], i == 2500 ? 0 : 1) << i;
	EXPECT_EQ(visits[before], 0);
	EXPECT_EQ(visits[after], 1);

	Ref<Array> array = new Array();
	for (const Ref<ActionObject>& member : members)
		array->push(ActionValue(member));
	visits.clear();
	cursor = ActionObject::VisitCursor();
	EXPECT_EQ(visitOn(array, cursor, c_piece, visits), ActionObject::Visited::Partly);
	// An element pushed moves none: the visit goes on, and reaches it.
	array->push(ActionValue(after));
	EXPECT_EQ(visitOn(array, cursor, c_piece, visits), ActionObject::Visited::Partly);
	EXPECT_EQ(visits.size(), size_t(2 * c_piece));
	// One taken from the front moves the rest down: the visit starts over from the first.
	array->shift();
	EXPECT_EQ(visitOn(array, cursor, c_piece, visits), ActionObject::Visited::Moved);
	visits.clear();
	while (visitOn(array, cursor, c_piece, visits) == ActionObject::Visited::Partly)
	{
	}
	EXPECT_EQ(visits[members[0]], 0);
	for (int32_t i = 1; i < c_count; ++i)
		EXPECT_EQ(visits[members[size_t(i)]], 1) << i;
	EXPECT_EQ(visits[after], 1);
}

}
