/*
 * Exercises named memory blocks and mutexes that several users share, which is why names and GUIDs
 * are made fresh for each test. A block is created or opened by name and then used through
 * streams: many readers may be open together, a writer needs the block to itself, and closing or
 * dropping a stream lets the next one in. The mutex tests do the same with objects of one GUID,
 * and one of them uses a forked process that dies while holding the mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Guid.h"
#include "Core/System/Mutex.h"
#include "Core/System/SharedMemoryWin32.h"

namespace korvane
{
namespace
{

// A new GUID in the name keeps a test from meeting a block of another test or of another run at
// the same time.
std::wstring uniqueName()
{
	Guid guid;
	guid.create();
	return L"/test/shared/" + guid.format();
}

Guid uniqueGuid()
{
	Guid guid;
	guid.create();
	return guid;
}

// Reads pieces of up to 64 bytes until the stream gives nothing more, so 100 bytes take at least
// two reads. The stream is left open; closing it is up to the caller.
std::string readAll(IStream* stream)
{
	std::string bytes;
	char buffer[64];
	for (int32_t got; (got = stream->read(buffer, sizeof(buffer))) > 0;)
		bytes.append(buffer, size_t(got));
	return bytes;
}

TEST(SharedMemoryTest, TwoUsersOfOneNameShareOneBlock)
{
	const std::wstring name = uniqueName();
	test::LogCapture debug(log::debug);

	Ref<SharedMemoryWin32> first = new SharedMemoryWin32();
	ASSERT_TRUE(first->create(name, 1000));
	Ref<SharedMemoryWin32> second = new SharedMemoryWin32();
	ASSERT_TRUE(second->create(name, 1000));
	// The logged size is 12 bytes more than was asked for: 1000 + 12 = 1012. The first user
	// creates the block, the second finds it there.
	EXPECT_EQ(debug.lines(), (std::vector<std::wstring>{
		L"Shared memory object \"" + name + L"\" (size 1012) created",
		L"Shared memory object \"" + name + L"\" (size 1012) opened" }));

	std::string bytes(100, '\0');
	// The first byte is 0 and the values wrap past 255, so the data cannot pass for text ended by
	// a zero. As 7 is odd, the 100 bytes all differ.
	for (size_t i = 0; i < bytes.size(); ++i)
		bytes[i] = char(i * 7);
	Ref<IStream> writer = first->write();
	ASSERT_TRUE(writer);
	EXPECT_FALSE(writer->canRead());
	EXPECT_EQ(writer->write(bytes.data(), 100), 100);
	// Until this close the writer holds the block, and the read that follows would be kept
	// waiting.
	writer->close();

	Ref<IStream> reader = second->read();
	ASSERT_TRUE(reader);
	EXPECT_FALSE(reader->canWrite());
	// What counts is the 100 bytes written, not the 1000 the block can hold.
	EXPECT_EQ(reader->available(), 100);
	EXPECT_EQ(readAll(reader), bytes);
	// Several readers at once.
	Ref<IStream> another = first->read();
	ASSERT_TRUE(another);
	EXPECT_EQ(readAll(another), bytes);
	reader->close();
	// Dropping the last reference ends a stream just as close does; the write below relies on both
	// readers being gone.
	another = nullptr;

	// A write takes the whole block only once no reader is left; it replaces the data.
	writer = second->write();
	EXPECT_EQ(writer->write("xy", 2), 2);
	writer = nullptr;
	reader = first->read();
	EXPECT_EQ(readAll(reader), "xy");
}

TEST(SharedMemoryTest, AWriteStopsAtTheEndOfTheBlock)
{
	Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
	ASSERT_TRUE(block->create(uniqueName(), 16));
	Ref<IStream> writer = block->write();
	const std::string bytes = "0123456789abcdefGHIJ";
	// Twenty bytes are offered to a block of 16. The result must admit that not all were taken,
	// while the first 16 are still stored.
	EXPECT_LT(writer->write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
	writer->close();
	Ref<IStream> reader = block->read();
	EXPECT_EQ(readAll(reader), bytes.substr(0, 16));
}

TEST(SharedMemoryTest, TheLastUserTakesTheBlockAlong)
{
	const std::wstring name = uniqueName();
	{
		// The block object lives only in this scope. Nobody else uses the name, so its end takes
		// the memory and the data with it.
		Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
		ASSERT_TRUE(block->create(name, 64));
		Ref<IStream> writer = block->write();
		writer->write("left", 4);
		writer->close();
	}

	test::LogCapture debug(log::debug);
	Ref<SharedMemoryWin32> block = new SharedMemoryWin32();
	ASSERT_TRUE(block->create(name, 64));
	EXPECT_TRUE(block->wasCreated());
	EXPECT_EQ(debug.lines(), (std::vector<std::wstring>{ L"Shared memory object \"" + name + L"\" (size 76) created" }));
	// An opened leftover would still hold "left"; a newly created block has nothing to read.
	EXPECT_EQ(readAll(block->read()), "");
}

TEST(SharedMemoryTest, AStreamThatIsNeverClosedStopsTheOtherSideOnlyForAWhile)
{
	const std::wstring name = uniqueName();
	Ref<SharedMemoryWin32> holder = new SharedMemoryWin32();
	ASSERT_TRUE(holder->create(name, 64));
	Ref<SharedMemoryWin32> other = new SharedMemoryWin32();
	ASSERT_TRUE(other->create(name, 64));

	// Waits on the other side's answer; should it hang, the held stream is closed so that it ends.
	const auto answerOf = [](auto ask, IStream* held) {
		// The question runs on a thread of its own, so this one stays free to notice a hang after
		// 120 seconds and to close the held stream. That lets the other side finish, so that get
		// can return.
		auto answer = std::async(std::launch::async, ask);
		if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
		{
			ADD_FAILURE() << "the wait did not end";
			held->close();
		}
		return answer.get();
	};

	// A reader that never closes keeps writers out, and a writer readers; each gives up.
	Ref<IStream> reader = holder->read();
	ASSERT_TRUE(reader);
	EXPECT_FALSE(answerOf([&] { return other->write(); }, reader));
	reader->close();

	Ref<IStream> writer = holder->write();
	ASSERT_TRUE(writer);
	EXPECT_FALSE(answerOf([&] { return other->read(); }, writer));
	EXPECT_FALSE(answerOf([&] { return other->write(); }, writer));
	// The holder's stream still works after the others have given up waiting for it.
	writer->write("kept", 4);
	writer->close();

	// Given up, neither left a count behind.
	Ref<IStream> again = other->write();
	ASSERT_TRUE(again);
	again->write("next", 4);
	again->close();
	EXPECT_EQ(readAll(holder->read()), "next");
}

TEST(MutexTest, ObjectsOfOneGuidShareOneMutex)
{
	const Guid guid = uniqueGuid();
	Mutex a(guid);
	Mutex b(guid);
	Mutex other(uniqueGuid());
	EXPECT_FALSE(a.existed());
	EXPECT_TRUE(b.existed());
	EXPECT_FALSE(other.existed());
	EXPECT_EQ(a.getName(), L"Global\\" + guid.format());

	ASSERT_TRUE(a.wait());
	// Both objects are used by the same thread, so ownership belongs to the object and not to the
	// thread: b is refused while a holds the mutex.
	EXPECT_FALSE(b.wait(0));
	EXPECT_FALSE(b.wait(20));
	EXPECT_TRUE(other.wait(0));
	other.release();

	// The owner may take it again; it stays held until each wait is released.
	ASSERT_TRUE(a.wait(0));
	a.release();
	// Taken twice and released once, a still holds it. Only the second release lets b in.
	EXPECT_FALSE(b.wait(0));
	a.release();
	ASSERT_TRUE(b.wait(0));
	EXPECT_FALSE(a.wait(0));
	b.release();
	EXPECT_TRUE(a.wait(0));
	a.release();
}

TEST(MutexTest, AHolderKilledWhileHoldingItDoesNotKeepIt)
{
	const Guid guid = uniqueGuid();
	int pipes[2];
	ASSERT_EQ(::pipe(pipes), 0);

	const pid_t pid = ::fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		::close(pipes[0]);
		// The child makes its own object after the fork, so the mutex is shared through the GUID
		// alone.
		Mutex mutex(guid);
		const char answer = mutex.wait() ? 'y' : 'n';
		if (::write(pipes[1], &answer, 1) != 1)
			::_exit(2);
		// The child stays here with the mutex held. SIGKILL then ends it without running a
		// destructor or a release.
		for (;;)
			::pause();
	}
	::close(pipes[1]);

	// The child's byte arrives only after its wait has returned, so from here on the mutex is
	// known to be taken. The time limit keeps a stuck child from blocking the test for ever.
	pollfd entry{ pipes[0], POLLIN, 0 };
	ASSERT_EQ(::poll(&entry, 1, 20000), 1);
	char answer = 0;
	ASSERT_EQ(::read(pipes[0], &answer, 1), 1);
	EXPECT_EQ(answer, 'y');

	Mutex mutex(guid);
	EXPECT_TRUE(mutex.existed());
	EXPECT_FALSE(mutex.wait(0));

	::kill(pid, SIGKILL);
	int status = 0;
	::waitpid(pid, &status, 0);
	::close(pipes[0]);
	// The holder is gone for certain, as waitpid has collected it. The wait must succeed although
	// nobody released the mutex.
	EXPECT_TRUE(mutex.wait(20000));
	mutex.release();
	Mutex later(guid);
	EXPECT_TRUE(later.existed());
}

}
}
