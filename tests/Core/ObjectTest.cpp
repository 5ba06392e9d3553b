/*
 * Checks objects that carry their own reference count, the Ref holder and casts by runtime type.
 * An object starts at count zero, a holder adds one, and the release that returns to zero destroys
 * the object only if it has a heap block of its own. Destruction is seen through one global
 * counter, which the fixture clears before each test. The cyclic cases also use a link type that
 * does its own counting and stays readable after its death.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>
#include "Core/Memory/ObjectAllocator.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

using namespace korvane;

namespace
{

// Atomic because in the concurrent test the last release, and with it the destructor, can happen
// on any thread.
std::atomic<int> g_destroyed{ 0 };

class Counted : public Object
{
	KORVANE_RTTI_CLASS;

public:
	// Also runs for derived classes and embedded members, so destroying a Holder adds one for its
	// member and one more if it held the last reference to another object.
	~Counted() override { ++g_destroyed; }
};

class CountedChild : public Counted
{
	KORVANE_RTTI_CLASS;
};

class Unrelated : public Object
{
	KORVANE_RTTI_CLASS;
};

// An object holding another by value and one by reference.
class Holder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Holder() = default;
	explicit Holder(Counted* held) : m_held(held) {}

	Counted m_embedded;
	Ref<Counted> m_held;
};

struct PlainBase
{
	virtual ~PlainBase() = default;
	// Pushes the Counted part further into the block, so a test that took its address for the
	// start of the block would fail.
	char padding[40] = {};
};

// Object is not the first base: its part starts inside the block, not at it.
class SecondBase : public PlainBase, public Counted
{
	KORVANE_RTTI_CLASS;
};

// Keeps destroy() apart from the destructor and counts its calls in the caller's variable, which
// must outlive the object.
class Destroyable : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Destroyable(int* destroyCalls) : m_destroyCalls(destroyCalls) {}
	void destroy() { ++*m_destroyCalls; }

private:
	int* m_destroyCalls;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.Counted", Counted, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.CountedChild", CountedChild, Counted)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.Unrelated", Unrelated, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.Holder", Holder, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.SecondBase", SecondBase, Counted)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.Destroyable", Destroyable, Object)

// A counted link whose storage outlives its death, so that a release after death is seen
// instead of touching freed memory. Dying gives up what it holds, as a destructor would.
class Link : public RefCountedBase
{
public:
	// Returns the count before the increment, as Object does.
	int32_t addReference() const override { return m_count++; }

	void release() const override
	{
		if (m_dead)
		{
			++releasesAfterDeath;
			return;
		}
		if (--m_count == 0)
		{
			// Must be set before anything is given up: clearing next or slots can lead back to a
			// release of this same link, which then has to be recognised as late.
			m_dead = true;
			auto* self = const_cast<Link*>(this);
			self->next = nullptr;
			self->slots.clear();
		}
	}

	bool isDead() const { return m_dead; }

	Ref<Link> next;
	RefArray<Link> slots;
	// Shared by all links, so a test using it resets it first.
	static inline int releasesAfterDeath = 0;

private:
	mutable int32_t m_count = 0;
	mutable bool m_dead = false;
};

// A heap object that keeps another alive.
class Chained : public Counted
{
	KORVANE_RTTI_CLASS;

public:
	Ref<Chained> next;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.object.Chained", Chained, Counted)

Counted s_staticObject;

class ObjectTest : public testing::Test
{
protected:
	void SetUp() override { g_destroyed = 0; }
};

}

TEST_F(ObjectTest, HeapObjectDiesAtLastRelease)
{
	Counted* object = new Counted();
	ASSERT_NE(object, nullptr);
	EXPECT_TRUE(object->isOnObjectHeap());
	EXPECT_EQ(object->getReferenceCount(), 0);

	// The result is the old count, hence 0 and then 1. The count is read again only while one
	// reference remains.
	EXPECT_EQ(object->addReference(), 0);
	EXPECT_EQ(object->addReference(), 1);
	object->release();
	EXPECT_EQ(g_destroyed, 0);
	EXPECT_EQ(object->getReferenceCount(), 1);
	object->release();
	EXPECT_EQ(g_destroyed, 1);
}

#if defined(KORVANE_ADDRESS_SANITIZER)
// The object's memory must count as freed heap memory for the sanitizer; a block merely kept for
// reuse would not give this report.
TEST_F(ObjectTest, UseOfAReleasedSmallObjectIsReported)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			Counted* object = new Counted();
			object->addReference();
			object->release();
			std::fprintf(stderr, "%d\n", object->getReferenceCount());
		},
		"heap-use-after-free");
}
#endif

TEST_F(ObjectTest, StackAndStaticObjectsSurviveLastRelease)
{
	Counted onStack;
	EXPECT_FALSE(onStack.isOnObjectHeap());
	EXPECT_FALSE(s_staticObject.isOnObjectHeap());

	for (Counted* object : { &onStack, &s_staticObject })
	{
		object->addReference();
		// The count goes from 1 to 0 as on the heap, but the storage belongs to the stack or the
		// program, so nothing may be destroyed.
		object->release();
		EXPECT_EQ(object->getReferenceCount(), 0);
		EXPECT_EQ(g_destroyed, 0);
	}
	{
		Ref<Counted> ref(&onStack);
		EXPECT_EQ(onStack.getReferenceCount(), 1);
	}
	EXPECT_EQ(onStack.getReferenceCount(), 0);
	EXPECT_EQ(g_destroyed, 0);
}

TEST_F(ObjectTest, EmbeddedObjectIsNotOnHeap)
{
	Ref<Holder> holder = new Holder();
	EXPECT_TRUE(holder->isOnObjectHeap());
	// The member lies within a heap block but does not own it. Treating it as a heap object would
	// free an address inside the holder when its count returns to zero.
	EXPECT_FALSE(holder->m_embedded.isOnObjectHeap());

	holder->m_embedded.addReference();
	holder->m_embedded.release();
	EXPECT_EQ(g_destroyed, 0);

	holder = nullptr;
	EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, ObjectMadeWhileAnotherIsBeingAllocatedIsOnHeap)
{
	// The inner object is allocated and built between the outer one's allocation and its constructor.
	Ref<Holder> holder = new Holder(new Counted());
	EXPECT_TRUE(holder->isOnObjectHeap());
	ASSERT_TRUE(holder->m_held);
	EXPECT_TRUE(holder->m_held->isOnObjectHeap());
	EXPECT_FALSE(holder->m_embedded.isOnObjectHeap());
	holder = nullptr;
	// Two die: the embedded member and the held object, whose only reference was the holder's.
	EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ObjectTest, ObjectPartAfterAnotherBaseIsOnHeap)
{
	Ref<Counted> object = new SecondBase();
	EXPECT_TRUE(object->isOnObjectHeap());
	// Both sides are cast to void* because comparing the typed pointers would convert one to the
	// other's base and hide the offset.
	EXPECT_NE(static_cast<void*>(object.ptr()), static_cast<void*>(static_cast<SecondBase*>(object.ptr())));
	object = nullptr;
	EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, CopyIsNewObject)
{
	Ref<Counted> original = new Counted();
	// The copy takes neither the count of 1 nor the place on the heap from its source; both belong
	// to the individual object.
	Counted onStack(*original);
	EXPECT_FALSE(onStack.isOnObjectHeap());
	EXPECT_EQ(onStack.getReferenceCount(), 0);

	Ref<Counted> copy = new Counted(onStack);
	EXPECT_TRUE(copy->isOnObjectHeap());
	EXPECT_EQ(copy->getReferenceCount(), 1);
	EXPECT_EQ(original->getReferenceCount(), 1);
}

TEST_F(ObjectTest, HeapBlockCarriesTagAndIsAligned)
{
	Ref<Counted> object = new Counted();
	const auto* bytes = reinterpret_cast<const uint8_t*>(object.ptr());
	EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
	// The tag stands 16 bytes ahead of the object. This works from a Counted pointer because
	// Counted is the whole object here; in a SecondBase the same pointer would lie further into
	// the block.
	EXPECT_EQ(std::memcmp(bytes - 16, "NVRK", 4), 0);
}

TEST_F(ObjectTest, LastOfManyConcurrentReleasesDeletesOnce)
{
	Counted* object = new Counted();
	constexpr int Threads = 4;
	constexpr int PerThread = 1000;
	object->addReference();
	std::vector<std::thread> threads;
	for (int t = 0; t < Threads; ++t)
	{
		// Taken before the thread starts, so the count covers the worker even if this thread
		// releases first.
		object->addReference();
		threads.emplace_back([object] {
			for (int i = 0; i < PerThread; ++i)
			{
				Ref<Counted> ref(object);
				Ref<Counted> copy = ref;
			}
			object->release();
		});
	}
	// Released before the joins on purpose: of the five long-lived references, whichever goes last
	// must delete, and that may be this one or a worker's.
	object->release();
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, RefAssignmentCountsOnce)
{
	Counted* a = new Counted();
	Counted* b = new Counted();
	{
		Ref<Counted> ref(a);
		EXPECT_EQ(a->getReferenceCount(), 1);

		Ref<Counted>& alias = ref;
		ref = alias;
		// Assigns the object the holder already has, with no other reference to it. Releasing the
		// old value before adding the new one would destroy it here.
		ref = a;
		EXPECT_EQ(a->getReferenceCount(), 1);
		EXPECT_EQ(g_destroyed, 0);

		Ref<Counted> other(b);
		// a loses its only reference and dies, while b is now held by ref and other.
		ref = other;
		EXPECT_EQ(g_destroyed, 1);
		EXPECT_EQ(b->getReferenceCount(), 2);

		// Moving into a holder of the base type passes the reference on, so the count stays at 2
		// and the source is left empty.
		Ref<Object> base = std::move(other);
		EXPECT_FALSE(other);
		EXPECT_EQ(b->getReferenceCount(), 2);
		EXPECT_TRUE(base == static_cast<Object*>(b));

		ref = nullptr;
		EXPECT_EQ(b->getReferenceCount(), 1);
	}
	EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ObjectTest, ClearingTheLastReferenceOfASelfOwningPairReleasesEachOnce)
{
	// a holds b, b holds a, nothing else holds either: clearing a's holder ends both, and
	// a's holder must already be empty when a dies under it.
	Link::releasesAfterDeath = 0;
	{
		Link a, b;
		a.next = &b;
		b.next = &a;
		// b drops to zero and clears b.next, which drops a to zero, and a then clears its own
		// next. If that holder still named b at this point, b would be released a second time.
		a.next = nullptr;
		EXPECT_TRUE(a.isDead());
		EXPECT_TRUE(b.isDead());
		EXPECT_FALSE(a.next);
		EXPECT_FALSE(b.next);
	}
	// Checked after the block, so releases made by the destructors of a and b are counted as well.
	EXPECT_EQ(Link::releasesAfterDeath, 0);

	// The same through a slot of an array that the dying object clears.
	{
		Link a, b;
		a.slots.push_back(&b);
		b.next = &a;
		// The dying a empties the array while one of its slots is still being assigned, so the
		// assignment must not touch the slot after letting go of b.
		a.slots[0] = nullptr;
		EXPECT_TRUE(a.isDead());
		EXPECT_TRUE(b.isDead());
		EXPECT_TRUE(a.slots.empty());
	}
	EXPECT_EQ(Link::releasesAfterDeath, 0);

	// And on the object heap: each object is destroyed exactly once.
	Chained* first = new Chained();
	{
		Ref<Chained> second = new Chained();
		first->next = second;
		second->next = first;
	}
	EXPECT_EQ(g_destroyed, 0);
	first->next = nullptr;
	EXPECT_EQ(g_destroyed, 2);
}

TEST_F(ObjectTest, RefComparesWithNull)
{
	Ref<Counted> empty;
	EXPECT_TRUE(empty == nullptr);
	EXPECT_FALSE(empty);
	Ref<Counted> full = new Counted();
	EXPECT_TRUE(full != nullptr);
	EXPECT_TRUE(full);
}

TEST_F(ObjectTest, CheckedCast)
{
	Ref<Counted> counted = new Counted();
	Ref<CountedChild> child = new CountedChild();
	Ref<Unrelated> unrelated = new Unrelated();
	Ref<SecondBase> second = new SecondBase();

	// Null stays null. An unrelated class and a base object asked for as its child also give null,
	// while a cast to the own class or a base succeeds.
	EXPECT_EQ(checkedCast<Counted>(static_cast<Object*>(nullptr)), nullptr);
	EXPECT_EQ(checkedCast<Counted>(static_cast<Object*>(unrelated)), nullptr);
	EXPECT_EQ(checkedCast<CountedChild>(static_cast<Object*>(counted)), nullptr);
	EXPECT_EQ(checkedCast<Counted>(static_cast<Object*>(child)), static_cast<Counted*>(child));
	EXPECT_EQ(checkedCast<Object>(static_cast<Object*>(child)), static_cast<Object*>(child));
	// The Object part of a SecondBase does not lie at its start, so the cast has to adjust the
	// address and not just reinterpret it.
	EXPECT_EQ(checkedCast<SecondBase>(static_cast<Object*>(second)), second.ptr());

	const Object* constChild = child;
	EXPECT_EQ(checkedCast<Counted>(constChild), static_cast<const Counted*>(child));

	// Holder form: a new holder, the argument's reference gone with the argument.
	Ref<Object> asObject = child;
	EXPECT_EQ(child->getReferenceCount(), 2);
	// child and asObject make two references, and the result adds a third. The failed cast below
	// must leave the count at 3.
	Ref<Counted> cast = checkedCast<Counted>(asObject);
	EXPECT_EQ(cast.ptr(), static_cast<Counted*>(child));
	EXPECT_EQ(child->getReferenceCount(), 3);
	EXPECT_FALSE(checkedCast<Unrelated>(asObject));
	EXPECT_EQ(child->getReferenceCount(), 3);
}

TEST_F(ObjectTest, DestroyAndRelease)
{
	int destroyCalls = 0;
	Ref<Destroyable> empty;
	destroyAndRelease(empty);
	EXPECT_FALSE(empty);
	EXPECT_EQ(destroyCalls, 0);

	Ref<Destroyable> full = new Destroyable(&destroyCalls);
	// A second reference keeps the object alive, showing that the function calls destroy() once
	// and gives up just its own reference.
	Ref<Destroyable> keep = full;
	destroyAndRelease(full);
	EXPECT_FALSE(full);
	EXPECT_EQ(destroyCalls, 1);
	EXPECT_EQ(keep->getReferenceCount(), 1);
}

TEST_F(ObjectTest, TypeNameOrNull)
{
	Counted object;
	EXPECT_STREQ(core::getTypeNameOrNull(&object), L"test.object.Counted");
	EXPECT_STREQ(core::getTypeNameOrNull(nullptr), L"(null)");
}
