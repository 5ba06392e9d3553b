/*
 * Checks functors that bind an object to one of its member functions, and the fixed pool their
 * storage comes from. A functor is created, called through its call operator and then given back
 * to the shared pool. The storage tests predict addresses from the order of the frees, so nothing
 * else may use the shared pool between those steps. The capacity test empties a pool of its own,
 * leaving the shared one usable.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>
#include "AssertTestMode.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/FunctorMemberArg.h"

using namespace korvane;

namespace
{

class Recorder
{
public:
	int calls = 0;
	std::vector<int32_t> arguments;

	void call() { ++calls; }

	void callWith(int32_t argument) { arguments.push_back(argument); }
};

// Gives the block back by address, without a delete expression; the storage test covers that
// second way separately.
void release(Functor* functor)
{
	FunctorCache::getInstance().free(functor);
}

}

TEST(Functor, BoundMemberCallsItsObject)
{
	Recorder a, b;
	Functor* onA = bindFunctor(&a, &Recorder::call);
	Functor* onB = bindFunctor(&b, &Recorder::call);
	ASSERT_NE(onA, nullptr);
	ASSERT_NE(onB, nullptr);
	(*onA)();
	(*onA)();
	(*onB)();
	EXPECT_EQ(a.calls, 2);
	EXPECT_EQ(b.calls, 1);
	release(onA);
	release(onB);
}

TEST(Functor, BoundMemberWithArgumentPassesIt)
{
	const int32_t arguments[] = { 0, 7, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() };
	Recorder recorder;
	for (int32_t argument : arguments)
	{
		// The argument is stored when the functor is built, so the call below passes none.
		Functor* functor = new FunctorMemberArg<Recorder>(&recorder, &Recorder::callWith, argument);
		ASSERT_NE(functor, nullptr);
		(*functor)();
		release(functor);
	}
	EXPECT_EQ(recorder.arguments, std::vector<int32_t>(std::begin(arguments), std::end(arguments)));
}

TEST(Functor, StorageComesFromThePoolAndGoesBack)
{
	Recorder recorder;
	Functor* first = bindFunctor(&recorder, &Recorder::call);
	Functor* second = bindFunctor(&recorder, &Recorder::call);
	ASSERT_NE(first, second);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
	// The order matters: second is freed last, so the next alloc returns it and the one after
	// returns first.
	release(first);
	release(second);

	// Only blocks of the pool are taken back, and the last one freed comes out first.
	FunctorCache& pool = FunctorCache::getInstance();
	void* a = pool.alloc();
	void* b = pool.alloc();
	EXPECT_EQ(a, static_cast<void*>(second));
	EXPECT_EQ(b, static_cast<void*>(first));
	pool.free(b);
	pool.free(a);

	// operator delete hands the block back the same way.
	Functor* third = bindFunctor(&recorder, &Recorder::call);
	// The address is kept because third must not be used once deleted.
	void* block = third;
	delete static_cast<FunctorMember<Recorder>*>(third);
	EXPECT_EQ(pool.alloc(), block);
	pool.free(block);
}

TEST(FunctorCache, HoldsExactly4096LiveBlocks)
{
	FunctorCache pool;
	std::vector<uint8_t*> blocks;
	for (uint32_t i = 0; i < FunctorCache::BlockCount; ++i)
	{
		auto* block = static_cast<uint8_t*>(pool.alloc());
		ASSERT_NE(block, nullptr) << i;
		blocks.push_back(block);
	}
	EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
	// The blocks must be contiguous, as the addresses just outside the pool are computed from the
	// first and last one further down.
	for (size_t i = 1; i < blocks.size(); ++i)
		ASSERT_EQ(blocks[i], blocks[i - 1] + FunctorCache::BlockSize) << "a fresh pool gives blocks in address order";

	// Writing a whole block touches nothing of its neighbours.
	for (uint8_t* block : blocks)
		std::fill(block, block + FunctorCache::BlockSize, uint8_t(0xA5));

	{
		test::AssertTestMode mode("continue");
		EXPECT_EQ(pool.alloc(), nullptr) << "exhausted";
	}

	// Null and foreign addresses are ignored: the pool stays exhausted.
	int outside = 0;
	pool.free(nullptr);
	pool.free(&outside);
	// These two addresses are a whole block past the end and before the start, so they fit the
	// block spacing and only a range check can turn them away.
	pool.free(blocks.back() + FunctorCache::BlockSize);
	pool.free(blocks.front() - FunctorCache::BlockSize);
	{
		test::AssertTestMode mode("continue");
		EXPECT_EQ(pool.alloc(), nullptr) << "nothing foreign was taken in";
	}

	// An exhausted pool works again after a free, still handing out the last block freed first.
	pool.free(blocks[10]);
	pool.free(blocks[20]);
	EXPECT_EQ(pool.alloc(), blocks[20]);
	EXPECT_EQ(pool.alloc(), blocks[10]);
}
