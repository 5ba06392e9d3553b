#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/ListenerList.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

//! Three listeners named by a member "name", and what a walk called.
struct Listeners
{
	Listeners()
	{
		for (const wchar_t* name : { L"a", L"b", L"c" })
		{
			Ref<ActionObject> object = new ActionObject();
			object->setMember(L"name", ActionValue(name));
			objects.push_back(object);
		}
	}

	static std::wstring nameOf(const ListenerList::Entry& entry)
	{
		ActionValue name;
		entry.listener->getLocalMember(L"name", name);
		return name.asString();
	}

	//! The names one walk calls, `during` called at each.
	std::vector<std::wstring> walk(ListenerList& list, const std::function<void(const std::wstring&)>& during = {})
	{
		std::vector<std::wstring> called;
		list.walk([&](const ListenerList::Entry& entry) {
			called.push_back(nameOf(entry));
			if (during)
				during(called.back());
		});
		return called;
	}

	ActionValue operator[](size_t i) const { return ActionValue(objects[i]); }

	std::vector<Ref<ActionObject>> objects;
};

using Names = std::vector<std::wstring>;

}

// A walk calls the list as it was when the walk began: what a call removes is still called, what
// it adds is not; both count from the next walk on. The list is walked itself, not a copy.
TEST(ListenerListTest, AWalkCallsTheListAsItBegan)
{
	Listeners l;
	ListenerList list;
	for (size_t i : { 0, 1, 0, 2 })
		list.add(l[i]);
	EXPECT_EQ(list.size(), 4u);
	EXPECT_EQ(l.walk(list, [&](const std::wstring& name) {
		if (name == L"a")
		{
			list.remove(l[1]);
			list.add(l[1]);
		}
	}), (Names{ L"a", L"b", L"a", L"c" }));
	// Each call of a took b out and put it back at the end: the second took the b the first put back.
	EXPECT_EQ(l.walk(list), (Names{ L"a", L"a", L"c", L"b" }));
	EXPECT_EQ(list.size(), 4u);
}

// A walk begun inside another sees the removals made before it began, not the ones after.
TEST(ListenerListTest, AWalkInsideAnotherSeesTheRemovalsBeforeIt)
{
	Listeners l;
	ListenerList list;
	for (size_t i : { 0, 1, 2 })
		list.add(l[i]);
	Names inner;
	EXPECT_EQ(l.walk(list, [&](const std::wstring& name) {
		if (name != L"a")
			return;
		list.remove(l[1]);
		inner = l.walk(list, [&](const std::wstring& name) {
			if (name == L"a")
				list.remove(l[2]);
		});
	}), (Names{ L"a", L"b", L"c" }));
	EXPECT_EQ(inner, (Names{ L"a", L"c" }));
	EXPECT_EQ(l.walk(list), (Names{ L"a" }));
}

// Removing what is not there changes nothing: an object never added, a primitive (never boxed into
// a new object for it), undefined. removeFirst takes one entry of the listener, remove all of them.
TEST(ListenerListTest, RemovalsTakeOnlyTheirListener)
{
	Listeners l;
	ListenerList list;
	for (size_t i : { 0, 1, 0, 1 })
		list.add(l[i]);
	list.add(ActionValue(L"text"));
	list.add(ActionValue());
	EXPECT_EQ(list.size(), 5u);
	list.remove(l[2]);
	list.remove(ActionValue(L"text"));
	list.remove(ActionValue(1.0f));
	list.remove(ActionValue());
	EXPECT_EQ(list.size(), 5u);
	list.removeFirst(l.objects[0]);
	EXPECT_EQ(list.size(), 4u);
	list.remove(l[1]);
	EXPECT_EQ(list.size(), 2u);
	EXPECT_EQ(l.walk(list).front(), L"a");
	list.clear();
	EXPECT_TRUE(list.empty());
}
