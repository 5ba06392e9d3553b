#include <optional>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashDisplayList.h"
#include "Flash/FlashSprite.h"
#include "CaseName.h"

using namespace korvane;
using namespace korvane::flash;
using korvane::test::caseName;

// A display list answers lookups by name and by instance from what it keeps beside its layers.
// Whatever is done to the layers and the names, the answers are those of a walk over the layers.

namespace
{

//! The first layer in ascending depth whose instance has exactly the name, found by walking the layers.
std::optional<int32_t> walkByName(const FlashDisplayList& list, const std::wstring& name)
{
	for (const auto& [depth, layer] : list.getLayers())
	{
		if (layer.instance && layer.instance->getName() == name)
			return depth;
	}
	return std::nullopt;
}

//! The first layer in ascending depth that holds the instance; 0 when none does.
int32_t walkForInstance(const FlashDisplayList& list, const FlashCharacterInstance* instance)
{
	for (const auto& [depth, layer] : list.getLayers())
	{
		if (layer.instance.ptr() == instance)
			return depth;
	}
	return 0;
}

//! Names the lookups are asked for: every name the cases give, in other cases of letters too.
const std::vector<std::wstring> c_names = { L"", L"a", L"A", L"b", L"clip", L"Clip", L"CLIP", L"same", L"Same", L"x", L"\u00e9", L"\u00c9",
	L"missing" };

/*! One list, clips of one sprite made on demand, and the operations a case runs on them. After
 * every operation each name's lookup and each clip's depth are checked against a walk.
 */
class Lists
{
public:
	Lists()
	:	sprite(new FlashSprite(3, 0))
	,	list(new FlashDisplayList(nullptr))
	{
	}

	~Lists()
	{
		if (list)
			list->reset();
	}

	//! Clip i, made with the name when it is new.
	FlashCharacterInstance* clip(size_t i, const wchar_t* name = L"")
	{
		while (clips.size() <= i)
		{
			clips.push_back(sprite->createInstance(nullptr, nullptr));
			clips.back()->setName(name);
		}
		return clips[i];
	}

	void show(int32_t depth, size_t i) { list->showObject(depth, 3, clip(i)); check(); }
	void remove(size_t i) { list->removeObject(clip(i)); check(); }
	void swap(int32_t depth1, int32_t depth2) { list->swap(depth1, depth2); check(); }
	void rename(size_t i, const wchar_t* name) { clip(i)->setName(name); check(); }

	void check() const
	{
		++steps;
		for (const std::wstring& name : c_names)
		{
			const auto found = list->findByName(name);
			const std::optional<int32_t> depth = found != list->getLayers().end() ? std::optional<int32_t>(found->first) : std::nullopt;
			EXPECT_EQ(depth, walkByName(*list, name)) << "name \"" << name << "\" after step " << steps;
		}
		for (size_t i = 0; i < clips.size(); ++i)
			EXPECT_EQ(list->getObjectDepth(clips[i]), walkForInstance(*list, clips[i])) << "clip " << i << " after step " << steps;
	}

	Ref<FlashSprite> sprite;
	Ref<FlashDisplayList> list;
	std::vector<Ref<FlashCharacterInstance>> clips;
	mutable int32_t steps = 0;
};

//! One operation on the list: a clip shown at a depth, a clip removed, two depths swapped, a clip renamed.
struct Op
{
	enum Kind { Show, Remove, Swap, Rename } kind;
	int32_t first;
	int32_t second = 0;
	const wchar_t* name = L"";
};

Op show(int32_t depth, int32_t clip) { return { Op::Show, depth, clip }; }
Op remove(int32_t clip) { return { Op::Remove, clip }; }
Op swap(int32_t depth1, int32_t depth2) { return { Op::Swap, depth1, depth2 }; }
Op rename(int32_t clip, const wchar_t* name) { return { Op::Rename, clip, 0, name }; }

void apply(Lists& l, const Op& op)
{
	switch (op.kind)
	{
	case Op::Show: l.show(op.first, size_t(op.second)); break;
	case Op::Remove: l.remove(size_t(op.first)); break;
	case Op::Swap: l.swap(op.first, op.second); break;
	case Op::Rename: l.rename(size_t(op.first), op.name); break;
	}
}

struct NamesCase
{
	const char* name;
	//! The clips' names when they are made, clip 0 first.
	std::vector<const wchar_t*> clips;
	std::vector<Op> ops;
};

const NamesCase c_cases[] = {
	// Only the exact name matches: letters in another case are another name.
	{ "case", { L"Clip", L"clip", L"CLIP", L"\u00c9" },
		{ show(3, 2), show(2, 1), show(1, 0), show(4, 3), rename(1, L"Clip"), remove(0), rename(2, L"\u00e9") } },
	// Several instances of one name: the lowest depth answers, the next one once it goes.
	{ "the same name at several depths", { L"same", L"same", L"same", L"same", L"same" },
		{ show(20, 0), show(-16383, 1), show(4, 2), show(INT32_MAX, 3), show(-1, 4), remove(1), remove(4), rename(2, L"x"),
			rename(0, L"Same"), remove(2), remove(3) } },
	// Renames on the stage, to names others hold and to the empty name, and back.
	{ "rename", { L"a", L"b", L"" },
		{ show(5, 0), show(7, 1), show(6, 2), rename(1, L"a"), rename(0, L"b"), rename(0, L""), rename(2, L"a"), rename(1, L"a"),
			rename(0, L"a") } },
	// A clip renamed off the stage is found under its new name once it is placed.
	{ "rename before the placement and after the removal", { L"a" },
		{ rename(0, L"x"), show(1, 0), remove(0), rename(0, L"b"), show(2, 0) } },
	{ "swap", { L"a", L"a", L"b" },
		{ show(10, 0), show(20, 1), show(30, 2), swap(10, 20), swap(20, 5), swap(30, 1), swap(40, 41), swap(5, 5), rename(0, L"b") } },
	// A placement over a filled layer lets the old clip go; one clip on two layers answers for both.
	{ "replacement and one clip on two layers", { L"a", L"b" },
		{ show(3, 0), show(3, 1), show(9, 1), show(1, 1), rename(1, L"x"), show(9, 0), remove(1), show(9, 0) } },
};

class DisplayListNamesTest : public testing::TestWithParam<NamesCase>
{
};

}

TEST_P(DisplayListNamesTest, LookupsAnswerAsAWalkOverTheLayers)
{
	Lists lists;
	for (size_t i = 0; i < GetParam().clips.size(); ++i)
		lists.clip(i, GetParam().clips[i]);
	for (const Op& op : GetParam().ops)
		apply(lists, op);
	EXPECT_EQ(lists.steps, int32_t(GetParam().ops.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayListNamesTest, testing::ValuesIn(c_cases), caseName<NamesCase>);

// A long run of operations of every kind on a few depths and names, the same run every time.
TEST(DisplayListNamesTest, RandomOperationsAnswerAsAWalk)
{
	Lists lists;
	std::mt19937 random(66);
	const wchar_t* names[] = { L"", L"a", L"A", L"same", L"Same", L"x" };
	const int32_t depths[] = { -16383, -2, 0, 1, 2, 3, 50, 65535, INT32_MAX };
	auto pick = [&random](const auto& items) { return items[random() % std::size(items)]; };
	for (size_t i = 0; i < 12; ++i)
		lists.clip(i, pick(names));
	for (int32_t step = 0; step < 3000; ++step)
	{
		const int32_t clip = int32_t(random() % 12);
		switch (random() % 4)
		{
		case 0: apply(lists, show(pick(depths), clip)); break;
		case 1: apply(lists, remove(clip)); break;
		case 2: apply(lists, swap(pick(depths), pick(depths))); break;
		default: apply(lists, rename(clip, pick(names))); break;
		}
	}
}

// A clip held by two lists is found by its new name in both; a list that goes first forgets its clips.
TEST(DisplayListNamesTest, AClipRenamedInTwoListsAndOneThatOutlivesItsList)
{
	Ref<FlashSprite> sprite = new FlashSprite(3, 0);
	Ref<FlashCharacterInstance> clip = sprite->createInstance(nullptr, nullptr);
	clip->setName(L"a");
	Ref<FlashDisplayList> first = new FlashDisplayList(nullptr);
	Ref<FlashDisplayList> second = new FlashDisplayList(nullptr);
	first->showObject(1, 3, clip);
	second->showObject(2, 3, clip);
	clip->setName(L"b");
	for (const Ref<FlashDisplayList>& list : { first, second })
	{
		EXPECT_EQ(list->findByName(L"a"), list->getLayers().end());
		ASSERT_NE(list->findByName(L"b"), list->getLayers().end());
		EXPECT_EQ(list->findByName(L"b")->second.instance, clip);
	}
	first = nullptr;
	clip->setName(L"c");
	ASSERT_NE(second->findByName(L"c"), second->getLayers().end());
	EXPECT_EQ(second->getObjectDepth(clip), 2);
	second->removeObject(clip);
	EXPECT_EQ(second->findByName(L"c"), second->getLayers().end());
	clip->setName(L"d");
	EXPECT_TRUE(second->getLayers().empty());
}
