/*
 * Drives the allocators and the growable aligned array through their public calls and checks
 * addresses, sizes and reports. The small-block tests put a recording allocator underneath, so
 * what they assert is the log of requests and frees that got past the small blocks, in order of
 * arrival. The pool tests compare returned addresses with the buffer or with earlier results,
 * which fixes the order in which blocks are handed out. Out-of-memory cases run twice: once in a
 * child process that must exit with code 3, and once in this process in "continue" mode, where the
 * result after the report can be examined.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Core/Memory/AlignedArray.h"
#include "Core/Memory/AlignedHeapAllocator.h"
#include "Core/Memory/FixedBlockPool.h"
#include "Core/Memory/ObjectAllocator.h"
#include "Core/Memory/PoolAllocator.h"
#include "Core/Memory/SmallBlockAllocator.h"
#include "Core/Memory/SystemHeap.h"
#include "AssertTestMode.h"
#include "Core/Object.h"

#if defined(KORVANE_ADDRESS_SANITIZER)
#	include <cstdio>
#	include <sanitizer/asan_interface.h>
#endif

// Huge requests must come back as null under the sanitizers too, not end the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

using namespace korvane;

namespace
{

// A backing allocator that records what reaches it.
class RecordingAllocator : public IMemoryAllocator
{
public:
	// One request as it arrived, with the address it was given. Address and size together give the
	// range against which chunkOf matches a block.
	struct Call
	{
		std::size_t size;
		std::size_t align;
		std::wstring tag;
		void* result;
	};

	std::vector<Call> allocs;
	std::vector<void*> frees;
	// While set, requests of at least 16 * BlocksPerClass bytes get null and smaller ones still
	// succeed, so a class can lose its chunk while single blocks stay available.
	bool failChunks = false;

	// The threshold is the chunk size of the smallest class, 16-byte blocks, so the chunk of a
	// larger class passes it too. Size alone decides: a single request that big would count as a
	// chunk as well.
	void* alloc(std::size_t size, std::size_t align, const wchar_t* tag) override
	{
		void* result = nullptr;
		if (!(failChunks && size >= 16 * SmallBlockAllocator::BlocksPerClass))
			result = SystemHeap::allocateAligned(size, align);
		// Refused requests are logged too, with a null result, and tests count them. A null tag
		// becomes an empty string because a std::wstring must not be built from a null pointer.
		allocs.push_back({ size, align, tag ? tag : L"", result });
		return result;
	}

	void free(void* ptr) override
	{
		// After this call the logged pointer is dead. Tests may compare it with other addresses
		// but must not read through it.
		frees.push_back(ptr);
		SystemHeap::deallocateAligned(ptr);
	}

	// Counts chunk requests ever made, including refused ones and chunks since returned, not the
	// chunks now alive.
	std::size_t chunkCount() const
	{
		return std::count_if(allocs.begin(), allocs.end(),
			[](const Call& c) { return c.size >= 16 * SmallBlockAllocator::BlocksPerClass; });
	}
};

class SmallBlockTest : public testing::Test
{
protected:
	// Declared before the allocator that is built on it. Members die in reverse order, so the
	// allocator can still return its chunks here, and this reference keeps the log readable after
	// a test drops the allocator.
	Ref<RecordingAllocator> backing = new RecordingAllocator();
	Ref<SmallBlockAllocator> allocator = new SmallBlockAllocator(backing);

	// The chunk that holds `block`, or null.
	const RecordingAllocator::Call* chunkOf(const void* block) const
	{
		for (const RecordingAllocator::Call& call : backing->allocs)
		{
			auto* begin = static_cast<const uint8_t*>(call.result);
			// The end is exclusive, and the null check skips refused chunks. The returned pointer
			// refers into the log vector, so it holds only until the next request is recorded and
			// the vector may move.
			if (call.size >= 16 * SmallBlockAllocator::BlocksPerClass && begin && block >= begin && block < begin + call.size)
				return &call;
		}
		return nullptr;
	}
};

// Sizes round up to the next multiple of 16: 100 lies between 6 * 16 = 96 and 7 * 16 = 112 and so
// gets 112. The pairs 1 and 16, 17 and 32, 241 and 256 mark both ends of a class.
TEST_F(SmallBlockTest, SizeClasses)
{
	struct Case
	{
		std::size_t size;
		std::size_t blockSize;
	};
	const Case cases[] = { { 1, 16 }, { 16, 16 }, { 17, 32 }, { 32, 32 }, { 100, 112 }, { 241, 256 }, { 256, 256 } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "size " << c.size);
		void* block = allocator->alloc(c.size, 16, L"Test");
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
		const RecordingAllocator::Call* chunk = chunkOf(block);
		ASSERT_NE(chunk, nullptr);
		EXPECT_EQ(chunk->size, c.blockSize * SmallBlockAllocator::BlocksPerClass);
		EXPECT_EQ(chunk->align, 16u);
		EXPECT_EQ(chunk->tag, L"Test");
		// Blocks must sit on multiples of their own size within the chunk, not merely on 16-byte
		// steps: for a request of 100 the offset has to divide by 112.
		EXPECT_EQ((static_cast<uint8_t*>(block) - static_cast<uint8_t*>(chunk->result)) % c.blockSize, 0);
		allocator->free(block);
	}
	// One chunk per class: 16, 32, 112, 256.
	EXPECT_EQ(backing->chunkCount(), 4u);
	// A freed block goes back to its class and not to the backing allocator, which is also why the
	// second request of a class above needed no new chunk.
	EXPECT_TRUE(backing->frees.empty());
}

// 257 is one byte past the largest class. The request passes through unrounded, and free must
// recognise that the block lies in no chunk and hand it to the backing allocator.
TEST_F(SmallBlockTest, LargeRequestsGoToBackingAllocator)
{
	void* block = allocator->alloc(257, 16, L"Big");
	ASSERT_NE(block, nullptr);
	ASSERT_EQ(backing->allocs.size(), 1u);
	EXPECT_EQ(backing->allocs[0].size, 257u);
	EXPECT_EQ(backing->allocs[0].result, block);

	allocator->free(block);
	ASSERT_EQ(backing->frees.size(), 1u);
	EXPECT_EQ(backing->frees[0], block);
}

TEST_F(SmallBlockTest, ExhaustedClassFallsBackUntilABlockIsFreed)
{
	std::vector<void*> blocks;
	// Uses up the 48-byte class exactly. The first request brings in the chunk and the others must
	// be cut from it, so the log stays at one entry.
	for (uint32_t i = 0; i < SmallBlockAllocator::BlocksPerClass; ++i)
		blocks.push_back(allocator->alloc(48, 16, L"Test"));
	ASSERT_EQ(backing->allocs.size(), 1u);
	for (void* block : blocks)
		ASSERT_EQ(chunkOf(block), &backing->allocs[0]);

	// 40 rounds up to 48 and so meets the exhausted class. No second chunk is requested for it;
	// this one request goes to the backing allocator.
	void* extra = allocator->alloc(40, 16, L"Test");
	ASSERT_EQ(backing->allocs.size(), 2u);
	EXPECT_EQ(backing->allocs[1].size, 40u) << "passed on as requested, not rounded";
	EXPECT_EQ(backing->allocs[1].result, extra);

	// With the class otherwise full, this is its one free block, so the next request of the class
	// must return exactly this address and leave the log unchanged.
	allocator->free(blocks[100]);
	EXPECT_TRUE(backing->frees.empty());
	EXPECT_EQ(allocator->alloc(48, 16, L"Test"), blocks[100]);
	EXPECT_EQ(backing->allocs.size(), 2u);

	// The class has a chunk, yet this block came from outside it. Its address has to decide where
	// it goes, not its size.
	allocator->free(extra);
	EXPECT_EQ(backing->frees, std::vector<void*>{ extra });
	for (void* block : blocks)
		allocator->free(block);
}

// 16 and 200 fall into the classes of 16 and 208 bytes, hence two chunks. Both blocks are freed
// first, and the chunks stay until the allocator itself goes.
TEST_F(SmallBlockTest, DestructionReturnsChunks)
{
	void* a = allocator->alloc(16, 16, L"Test");
	void* b = allocator->alloc(200, 16, L"Test");
	allocator->free(a);
	allocator->free(b);
	ASSERT_EQ(backing->chunkCount(), 2u);
	// Drops the last reference and so destroys the allocator. The fixture still holds the backing
	// allocator, so its log can be read afterwards.
	allocator = nullptr;
	EXPECT_EQ(backing->frees.size(), 2u);
	// Searches by address because the order in which chunks are returned is not part of the
	// contract.
	for (const RecordingAllocator::Call& call : backing->allocs)
		EXPECT_NE(std::find(backing->frees.begin(), backing->frees.end(), call.result), backing->frees.end());
}

TEST_F(SmallBlockTest, ClassWithoutChunkIsServedByBackingAllocator)
{
	// The log should read: chunk request refused, 64, 64. The second request must not try for a
	// chunk again, or a fourth entry would appear.
	backing->failChunks = true;
	void* block = allocator->alloc(64, 16, L"Test");
	ASSERT_NE(block, nullptr);
	void* again = allocator->alloc(64, 16, L"Test");
	ASSERT_NE(again, nullptr);
	// One failed chunk request, then only the requests themselves.
	ASSERT_EQ(backing->allocs.size(), 3u);
	EXPECT_EQ(backing->allocs[0].result, nullptr);
	EXPECT_EQ(backing->allocs[1].size, 64u);
	EXPECT_EQ(backing->allocs[2].size, 64u);
	allocator->free(block);
	allocator->free(again);
	EXPECT_EQ(backing->frees.size(), 2u);
}

// Four threads share one allocator, and each fills its blocks with its own number. If two threads
// were given the same block, one would later find the other's number in it.
TEST(SmallBlockAllocator, ConcurrentAllocAndFree)
{
	Ref<SmallBlockAllocator> allocator = new SmallBlockAllocator(new AlignedHeapAllocator());
	std::vector<std::thread> threads;
	std::atomic<int> corrupt{ 0 };
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&, t] {
			std::vector<uint8_t*> mine;
			for (int i = 0; i < 2000; ++i)
			{
				// 37 has no factor in common with 300, so 300 successive rounds visit each size
				// from 1 to 300 once. 44 of those sizes exceed 256 and take the backing path,
				// mixing both routes.
				const std::size_t size = 1 + (i * 37 + t * 11) % 300;
				auto* block = static_cast<uint8_t*>(allocator->alloc(size, 16, L"Test"));
				std::fill(block, block + size, uint8_t(t));
				mine.push_back(block);
				// Each third round frees the oldest block, so frees run among allocations while
				// the list still grows: 2000 allocated, 667 freed here, 1333 left for the final
				// check.
				if (i % 3 == 0)
				{
					allocator->free(mine.front());
					mine.erase(mine.begin());
				}
			}
			for (uint8_t* block : mine)
			{
				if (block[0] != uint8_t(t))
					++corrupt;
				allocator->free(block);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(corrupt.load(), 0);
}

TEST(ObjectAllocator, OneForTheProcess)
{
	IMemoryAllocator* allocator = core::getObjectAllocator();
	ASSERT_NE(allocator, nullptr);
	// Callers may fetch the allocator anew for each call, so a block obtained through one result
	// must be freeable through another.
	EXPECT_EQ(core::getObjectAllocator(), allocator);
	void* block = allocator->alloc(32, 16, L"Object");
	EXPECT_NE(block, nullptr);
	allocator->free(block);
}

TEST(ObjectHeap, OutOfMemoryReportsAndYieldsNull)
{
	// The threadsafe style starts the test program afresh for the child instead of only forking,
	// which matters in a process where other tests run threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// 2^62 bytes exceed any address space the process can have, so the request fails however much
	// memory is free.
	const std::size_t huge = std::size_t(1) << 62;
	// setenv stands inside the death statement, so it runs in the child and leaves this process's
	// environment as it was.
	EXPECT_EXIT((setenv("KORVANE_ASSERT", "abort", 1), Object::operator new(huge)), testing::ExitedWithCode(3),
		"\"header\".*: Out of memory");

	std::string output;
	void* block = nullptr;
	{
		test::AssertTestMode mode("continue");
		testing::internal::CaptureStderr();
		// Calls the operator directly, so only the allocation is tested and no constructor runs on
		// the null result.
		block = Object::operator new(huge);
		output = testing::internal::GetCapturedStderr();
	}
	EXPECT_EQ(block, nullptr);
	EXPECT_NE(output.find("\"header\""), std::string::npos);
}

// A fresh pool yields offsets 0, 32, 64, 96, 128 and then null. After that, freed blocks behave as
// a stack: 1 and then 3 go in, 3 and then 1 come out.
TEST(FixedBlockPool, GivesEachBlockOnceInAddressOrderThenLastFreedFirst)
{
	constexpr uint32_t Count = 5;
	constexpr uint32_t Size = 32;
	alignas(16) uint8_t buffer[Count * Size];
	FixedBlockPool pool(Count, buffer, Size);

	std::vector<void*> blocks;
	for (uint32_t i = 0; i < Count; ++i)
	{
		blocks.push_back(pool.allocate());
		EXPECT_EQ(blocks.back(), buffer + i * Size);
	}
	EXPECT_EQ(pool.allocate(), nullptr);

	EXPECT_TRUE(pool.free(blocks[1]));
	EXPECT_TRUE(pool.free(blocks[3]));
	EXPECT_EQ(pool.allocate(), blocks[3]);
	EXPECT_EQ(pool.allocate(), blocks[1]);
	EXPECT_EQ(pool.allocate(), nullptr);
}

// Counting must leave the free list as it was: after a count of 3, the next allocation still
// returns the block freed last.
TEST(FixedBlockPool, CountsItsFreeBlocksWithoutTakingThem)
{
	alignas(16) uint8_t buffer[4 * 16];
	FixedBlockPool pool(4, buffer, 16);
	EXPECT_EQ(pool.getFreeCount(), 4u);
	void* first = pool.allocate();
	void* second = pool.allocate();
	EXPECT_EQ(pool.getFreeCount(), 2u);
	EXPECT_TRUE(pool.free(first));
	EXPECT_EQ(pool.getFreeCount(), 3u);
	EXPECT_EQ(pool.allocate(), first);
	EXPECT_TRUE(pool.free(second));
	EXPECT_EQ(pool.getFreeCount(), 3u);
}

#if defined(KORVANE_ADDRESS_SANITIZER)
TEST(FixedBlockPool, AFreeBlockIsPoisonedUntilItIsTakenAgain)
{
	std::vector<uint8_t> buffer(3 * 32);
	FixedBlockPool pool(3, buffer.data(), 32);
	// __asan_region_is_poisoned gives the first poisoned address in the range, or null if there is
	// none. A pool nobody has taken from is expected to be poisoned throughout.
	for (uint32_t i = 0; i < 3; ++i)
		EXPECT_TRUE(__asan_region_is_poisoned(buffer.data() + i * 32, 32)) << i;

	uint8_t* block = static_cast<uint8_t*>(pool.allocate());
	EXPECT_EQ(__asan_region_is_poisoned(block, 32), nullptr);
	// Counts while two blocks are still poisoned, so counting must not itself trigger a report.
	EXPECT_EQ(pool.getFreeCount(), 2u);
	EXPECT_TRUE(pool.free(block));
	EXPECT_EQ(__asan_region_is_poisoned(block, 32), block);
	// Printing the byte makes its value needed, so the read cannot be optimised away.
	// "use-after-poison" is the sanitizer's name for touching memory that was poisoned by hand.
	EXPECT_DEATH(std::fprintf(stderr, "%d\n", int(block[8])), "use-after-poison");

	// Taking a block lifts its poison, so emptying the pool leaves the buffer unpoisoned before
	// the vector gives its storage back to the heap.
	while (pool.allocate())
		;
}
#endif

TEST(FixedBlockPool, FreeOutsideBufferChangesNothing)
{
	alignas(16) uint8_t buffer[4 * 16];
	alignas(16) uint8_t other[16];
	FixedBlockPool pool(4, buffer, 16);
	EXPECT_FALSE(pool.free(other));
	// The address just past the buffer is the nearest one outside it, so this pins the upper bound
	// as exclusive. The four allocations that follow show that neither refused block entered the
	// list.
	EXPECT_FALSE(pool.free(buffer + sizeof(buffer)));
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(pool.allocate(), buffer + i * 16);
	EXPECT_EQ(pool.allocate(), nullptr);
}

// Allocations are packed without padding: 10 bytes put a at offset 10, then b at 13 and c at 18.
// Only the very first address is checked for 16-byte alignment; a caller who needs more must
// arrange it.
TEST(PoolAllocator, LeaveDiscardsEverythingSinceEnter)
{
	Ref<PoolAllocator> pool = new PoolAllocator();
	auto* before = static_cast<uint8_t*>(pool->alloc(10));
	ASSERT_NE(before, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(before) % 16, 0u);

	pool->enter();
	auto* a = static_cast<uint8_t*>(pool->alloc(3));
	auto* b = static_cast<uint8_t*>(pool->alloc(5));
	auto* c = static_cast<uint8_t*>(pool->alloc(7));
	EXPECT_EQ(a, before + 10);
	EXPECT_EQ(b, a + 3);
	EXPECT_EQ(c, b + 5);

	pool->enter();
	pool->alloc(100);
	pool->leave();
	// The inner leave takes back just the 100 bytes, so the next byte comes from offset 25, right
	// behind c.
	EXPECT_EQ(pool->alloc(1), c + 7);

	pool->leave();
	// The outer leave goes back to offset 10, past the byte taken after the inner one. What was
	// allocated before the first enter stays.
	EXPECT_EQ(pool->alloc(1), a);
}

// Fills the block to the last byte: four bytes fit exactly, then not even one.
TEST(PoolAllocator, ExhaustedBlockGivesNull)
{
	Ref<PoolAllocator> pool = new PoolAllocator();
	void* all = pool->alloc(PoolAllocator::TotalSize - 4);
	ASSERT_NE(all, nullptr);
	EXPECT_NE(pool->alloc(4), nullptr);
	EXPECT_EQ(pool->alloc(1), nullptr);
	// A 32-bit sum of the used size and this request would wrap round to TotalSize - 1 and appear
	// to fit, so the limit must be checked without wrapping.
	EXPECT_EQ(pool->alloc(0xffffffffu), nullptr);
}

TEST(SystemHeap, PlainAndAligned)
{
	void* plain = SystemHeap::allocate(100);
	ASSERT_NE(plain, nullptr);
	SystemHeap::deallocate(plain);
	SystemHeap::deallocate(nullptr);

	// Covers alignments below pointer size as well as 4096, far more than the 24 bytes requested.
	for (std::size_t align : { 1, 8, 16, 64, 4096 })
	{
		void* block = SystemHeap::allocateAligned(24, align);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % align, 0u) << align;
		SystemHeap::deallocateAligned(block);
	}
	// 24 is not a power of two, so it is refused with null and not rounded to a usable alignment.
	EXPECT_EQ(SystemHeap::allocateAligned(16, 24), nullptr);
	SystemHeap::deallocateAligned(nullptr);
}

// Sixteen bytes with no padding, so an array of these has each element on a 16-byte boundary once
// its storage starts on one.
struct alignas(16) Vec4
{
	float x, y, z, w;
	bool operator==(const Vec4&) const = default;
};

TEST(AlignedArray, GrowthRule)
{
	struct Case
	{
		uint32_t before;
		uint32_t capacityBefore;
		const char* operation;
		uint32_t argument;
		uint32_t capacityAfter;
	};
	// The rows fit one rule for growth: the larger of twice the old capacity and (needed / 64 + 1)
	// * 64. Resizing to 128 from nothing thus gives 192, not 128, and 700 from 256 gives 704,
	// above the doubled 512. Requests that fit change nothing, and reserve takes its argument
	// exactly. For insert the argument is the number of elements added: 5 + 300 = 305 gives 320.
	const Case cases[] = {
		{ 0, 0, "push_back", 0, 64 },
		{ 63, 64, "push_back", 0, 64 },
		{ 64, 64, "push_back", 0, 128 },
		{ 0, 64, "resize", 64, 64 },
		{ 0, 64, "resize", 65, 128 },
		{ 0, 0, "resize", 63, 64 },
		{ 0, 0, "resize", 128, 192 },
		{ 10, 64, "insert", 60, 128 },
		{ 0, 0, "reserve", 10, 10 },
		// Past the first steps the capacity at least doubles.
		{ 128, 128, "push_back", 0, 256 },
		{ 256, 256, "push_back", 0, 512 },
		{ 0, 256, "resize", 257, 512 },
		{ 0, 256, "resize", 700, 704 },
		{ 1000, 1000, "push_back", 0, 2000 },
		{ 5, 128, "insert", 300, 320 },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.operation << " from " << c.before << "/" << c.capacityBefore << " with "
										<< c.argument);
		AlignedArray<Vec4> array;
		// reserve is exact, so it can set up starting capacities such as 1000 that growth would
		// not produce. The assertion below makes sure each row really starts where it says.
		array.reserve(c.capacityBefore);
		array.resize(c.before, Vec4{ 1, 2, 3, 4 });
		ASSERT_EQ(array.capacity(), c.capacityBefore);

		const std::string operation = c.operation;
		if (operation == "push_back")
			array.push_back(Vec4{ 5, 6, 7, 8 });
		else if (operation == "resize")
			array.resize(c.argument, Vec4{ 9, 9, 9, 9 });
		else if (operation == "insert")
		{
			std::vector<Vec4> values(c.argument, Vec4{ 0, 0, 0, 0 });
			// Inserts after the first element, so rows with "insert" need at least one element to
			// begin with.
			array.insert(array.begin() + 1, values.data(), values.data() + values.size());
		}
		else
			array.reserve(c.argument);
		EXPECT_EQ(array.capacity(), c.capacityAfter);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(array.begin()) % 16, 0u);
	}
}

TEST(AlignedArray, ValuesSurviveGrowth)
{
	AlignedArray<int64_t> array;
	for (int64_t i = 0; i < 200; ++i)
		array.push_back(i * 3);
	ASSERT_EQ(array.size(), 200u);
	EXPECT_EQ(array.capacity(), 256u);
	for (uint32_t i = 0; i < 200; ++i)
		ASSERT_EQ(array[i], int64_t(i) * 3);

	// Shrinking keeps the storage. Growing again must write the fill value over the old 9 and 12
	// in places 3 and 4.
	array.resize(3);
	EXPECT_EQ(array.size(), 3u);
	EXPECT_EQ(array.capacity(), 256u);
	array.resize(5, 42);
	EXPECT_EQ(std::vector<int64_t>(array.begin(), array.end()), (std::vector<int64_t>{ 0, 3, 6, 42, 42 }));
}

TEST(AlignedArray, AppendingOneByOneMovesTheStorageLogarithmicallyOften)
{
	AlignedArray<Vec4> array;
	uint32_t moves = 0;
	const Vec4* storage = nullptr;
	for (uint32_t i = 0; i < 100000; ++i)
	{
		array.push_back(Vec4{ float(i), 0, 0, 1 });
		// A changed start address marks a move; the first append counts too, since storage starts
		// out null.
		if (array.begin() != storage)
		{
			storage = array.begin();
			++moves;
		}
	}
	// 64, 128, 256, ... 131072: twelve allocations, where steps of 64 would take 1563.
	EXPECT_EQ(moves, 12u);
	EXPECT_EQ(array.capacity(), 131072u);
	for (uint32_t i = 0; i < 100000; i += 997)
		ASSERT_EQ(array[i].x, float(i));
	EXPECT_EQ(array.back().x, 99999.0f);
}

TEST(AlignedArray, InsertOpensGap)
{
	AlignedArray<int> array;
	const int first[] = { 1, 2, 5, 6 };
	// The array is still empty, so its end may be null here; the result must point into the new
	// storage, at the first inserted element.
	int* at = array.insert(array.end(), first, first + 4);
	EXPECT_EQ(at, array.begin());
	const int middle[] = { 3, 4 };
	at = array.insert(array.begin() + 2, middle, middle + 2);
	EXPECT_EQ(at, array.begin() + 2);
	const int front[] = { 0 };
	array.insert(array.begin(), front, front + 1);
	// An empty range inserts nothing, even at the end.
	array.insert(array.end(), front, front);
	EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6 }));

	// From itself.
	array.insert(array.begin() + 1, array.begin() + 4, array.end());
	EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{ 0, 4, 5, 6, 1, 2, 3, 4, 5, 6 }));
	// The argument refers into the array's own storage, so its value has to survive whatever the
	// append does there.
	array.push_back(array[0]);
	EXPECT_EQ(array.back(), 0);
}

TEST(AlignedArray, CopyAssignClear)
{
	AlignedArray<Vec4> source;
	for (int i = 0; i < 70; ++i)
		source.push_back(Vec4{ float(i), 0, 0, 1 });

	AlignedArray<Vec4> copy(source);
	EXPECT_EQ(copy.size(), 70u);
	EXPECT_NE(copy.begin(), source.begin());
	EXPECT_TRUE(std::equal(copy.begin(), copy.end(), source.begin()));

	AlignedArray<Vec4> assigned;
	assigned.push_back(Vec4{ 9, 9, 9, 9 });
	assigned = source;
	EXPECT_EQ(assigned.size(), 70u);
	EXPECT_TRUE(std::equal(assigned.begin(), assigned.end(), source.begin()));
	// Self-assignment must not release the storage before reading from it.
	assigned = assigned;
	EXPECT_EQ(assigned.size(), 70u);

	// Unlike resize, clear gives the storage back, so the capacity drops to 0 and begin() is null.
	assigned.clear();
	EXPECT_EQ(assigned.size(), 0u);
	EXPECT_EQ(assigned.capacity(), 0u);
	EXPECT_EQ(assigned.begin(), nullptr);
}

// Elements with destructors and heap memory of their own expose byte-wise copies as double frees
// or dangling text. Seventy elements pass the first capacity of 64, so filled inner arrays also
// have to survive a move.
TEST(AlignedArray, ArraysOfArraysOwnTheirElements)
{
	AlignedArray<AlignedArray<std::string>> outer;
	for (int i = 0; i < 70; ++i)
	{
		AlignedArray<std::string> inner;
		for (int j = 0; j <= i % 5; ++j)
			inner.push_back(std::string(40, char('a' + j)));
		outer.push_back(inner);
	}
	AlignedArray<AlignedArray<std::string>> copy = outer;
	outer.clear();
	ASSERT_EQ(copy.size(), 70u);
	// 69 % 5 is 4, so the last inner array holds five strings, 'a' to 'e'. They are read after the
	// source was cleared, so the copy must be deep.
	EXPECT_EQ(copy[69].size(), 5u);
	EXPECT_EQ(copy[69][4], std::string(40, 'e'));
	copy.resize(1);
	EXPECT_EQ(copy[0].size(), 1u);
}

TEST(AlignedArray, FailedAllocationReportsAndKeepsArray)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// 256 TiB: more than the address space.
	struct Big
	{
		uint8_t bytes[1 << 16];
	};
	AlignedArray<Big> array;
	// Gives the refused requests something to preserve: one element in a capacity of 64.
	array.resize(1, Big{});
	EXPECT_EXIT((setenv("KORVANE_ASSERT", "abort", 1), array.reserve(0xffffffffu)), testing::ExitedWithCode(3),
		"\"elements\"");

	std::string output;
	{
		test::AssertTestMode mode("continue");
		testing::internal::CaptureStderr();
		array.reserve(0xffffffffu);
		// Rounding this count up to a multiple of 64 would give 2^32, which no longer fits in 32
		// bits. The request must be refused, not wrap to a small capacity.
		array.resize(0xffffffffu, Big{});
		output = testing::internal::GetCapturedStderr();
	}
	EXPECT_NE(output.find("\"elements\""), std::string::npos);
	EXPECT_EQ(array.size(), 1u);
	EXPECT_EQ(array.capacity(), 64u);
}

}
