#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/HeldDisk.h"
#include "Common/LogCapture.h"
#include "Core/EnvironmentTestSupport.h"
#include "Common/Becomes.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Framework/Launch/SettingsHold.h"
#include "Framework/Launch/SettingsLock.h"

namespace
{

using namespace korvane;
using namespace palisar;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> bytesOf(const std::string& text)
{
	return std::vector<uint8_t>(text.begin(), text.end());
}


/*! Keeps the program's store writer on a store of a file of its own until opened, so that what is
 * handed over meanwhile stays pending; opened when it goes, and the writer idle.
 */
class WriterGate
{
public:
	explicit WriterGate(const std::string& file) { StoreWriter::get().store(file, file + ".new", {}, nullptr, m_disk.write()); }

	~WriterGate()
	{
		m_disk.answer();
		StoreWriter::get().waitIdle();
	}

	WriterGate(const WriterGate&) = delete;

	WriterGate& operator=(const WriterGate&) = delete;

private:
	korvane::test::HeldDisk m_disk;
};

/*! A per-user settings file in a folder of its own, and a link to that folder, through which another
 * run names the same file.
 */
class SettingsHoldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.valid());
		std::filesystem::create_directory(folder.native("game"));
		std::filesystem::create_directory_symlink(folder.native("game"), folder.native("linked"));
	}

	std::string settings() const { return folder.native("game/Application.u1.config"); }

	std::string linkedSettings() const { return folder.native("linked/Application.u1.config"); }

	//! Whether another run, naming the folder through the link, finds the lock held.
	bool heldForAnotherRun() const
	{
		SettingsLock other(linkedSettings());
		return !other.tryTake() && other.heldElsewhere();
	}

	korvane::test::TempFolder folder;
};

// Runs meet at one lock whichever path names the file's folder; another file, or the same name in
// another folder, has a lock of its own.
TEST_F(SettingsHoldTest, ALockIsTheFilesWhicheverPathNamesIt)
{
	struct Case
	{
		const char* what;
		std::string path;
		bool same;
	};
	const Case cases[] = {
		{ "the same path", settings(), true },
		{ "through a link to the folder", linkedSettings(), true },
		{ "through a folder and back", folder.native("game/../linked/Application.u1.config"), true },
		{ "another file of the folder", folder.native("game/Application.u2.config"), false },
		{ "the same name in another folder", folder.native("Application.u1.config"), false },
	};
	SettingsLock first(settings());
	ASSERT_TRUE(first.tryTake());
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		SettingsLock other(c.path);
		EXPECT_EQ(!c.same, other.tryTake());
		EXPECT_EQ(c.same, other.heldElsewhere());
	}
	first.release();
	EXPECT_FALSE(heldForAnotherRun());
}

// The reads at the start hold the lock until they are done; from the moment the run decides to end
// it is held, through the stores written meanwhile, until the run lets go.
TEST_F(SettingsHoldTest, TheEndHoldsTheLockFromItsDecisionUntilTheRunLetsGo)
{
	SettingsHold hold(settings());
	EXPECT_FALSE(heldForAnotherRun());
	ASSERT_EQ(StoreHold::Taken::Held, hold.holdForReading(Clock::now()));
	EXPECT_TRUE(heldForAnotherRun());
	hold.readingDone();
	EXPECT_FALSE(heldForAnotherRun());

	hold.holdForEnd();
	EXPECT_TRUE(heldForAnotherRun());
	hold.store(bytesOf("quiet"));
	StoreWriter::get().waitIdle();
	EXPECT_EQ("quiet", korvane::test::readFile(settings()));
	EXPECT_TRUE(heldForAnotherRun());
	EXPECT_TRUE(hold.holdForEnd(Clock::now()));
	hold.release();
	EXPECT_FALSE(heldForAnotherRun());
	EXPECT_FALSE(hold.held());
}

// A start finds the lock another run holds for its end, and waits until that run lets go.
TEST_F(SettingsHoldTest, AStartWaitsForTheRunThatHoldsTheLock)
{
	SettingsHold first(settings());
	first.holdForEnd();
	SettingsHold second(linkedSettings());
	EXPECT_EQ(StoreHold::Taken::HeldElsewhere, second.holdForReading(Clock::now()));
	EXPECT_FALSE(second.held());
	first.release();
	EXPECT_EQ(StoreHold::Taken::Held, second.holdForReading(Clock::now() + std::chrono::seconds(60)));
	EXPECT_TRUE(second.held());
}

// Runs whose environments differ ($XDG_RUNTIME_DIR, $TMPDIR) meet at one lock: it is the file's.
TEST_F(SettingsHoldTest, RunsOfAnyEnvironmentMeetAtOneLock)
{
	std::filesystem::create_directory(folder.native("first"));
	std::filesystem::create_directory(folder.native("second"));
	SettingsHold first(settings());
	{
		const korvane::test::ScopedEnvironment environment{ { "XDG_RUNTIME_DIR", folder.native("first").c_str() }, { "TMPDIR", folder.native("first").c_str() } };
		first.holdForEnd();
		ASSERT_TRUE(first.held());
	}
	const korvane::test::ScopedEnvironment environment{ { "XDG_RUNTIME_DIR", folder.native("second").c_str() }, { "TMPDIR", nullptr } };
	SettingsHold second(linkedSettings());
	EXPECT_EQ(StoreHold::Taken::HeldElsewhere, second.holdForReading(Clock::now()));
	first.release();
	EXPECT_EQ(StoreHold::Taken::Held, second.holdForReading(Clock::now()));
}

// An end decided while another run holds the lock for its start's reads does not go on without it:
// the end takes it the moment those reads end, before that run stores anything, and keeps it until it
// lets go, so a third start waits for it.
TEST_F(SettingsHoldTest, AnEndDecidedWhileAnotherRunReadsHoldsTheLockOnceTheReadsEnd)
{
	SettingsHold reader(linkedSettings());
	ASSERT_EQ(StoreHold::Taken::Held, reader.holdForReading(Clock::now()));
	SettingsHold ending(settings());
	ending.holdForEnd();
	EXPECT_FALSE(ending.held());
	reader.readingDone();
	ASSERT_TRUE(korvane::test::becomes([&] { return ending.held(); })) << "the end did not take the lock once the reads ended";
	SettingsHold third(linkedSettings());
	EXPECT_EQ(StoreHold::Taken::HeldElsewhere, third.holdForReading(Clock::now()));
	EXPECT_TRUE(ending.holdForEnd(Clock::now()));
	ending.release();
	EXPECT_EQ(StoreHold::Taken::Held, third.holdForReading(Clock::now()));
}

// An end decided while another run holds the lock, and let go of before that run lets go, takes
// nothing after: the lock is the next start's.
TEST_F(SettingsHoldTest, AnEndLetGoOfBeforeTheOtherRunLetsGoTakesNothing)
{
	SettingsHold reader(linkedSettings());
	ASSERT_EQ(StoreHold::Taken::Held, reader.holdForReading(Clock::now()));
	{
		SettingsHold ending(settings());
		ending.holdForEnd();
		ending.release();
		EXPECT_FALSE(ending.held());
	}
	reader.readingDone();
	EXPECT_FALSE(heldForAnotherRun());
}

// A store takes the lock only as the writer comes to it: stores waiting behind another file's keep no
// lock (a run never holds this one while its writer waits for another), and the newest of them is
// written once. One the disk refuses lets go until a later try writes it.
TEST_F(SettingsHoldTest, AStoreHoldsTheLockOnlyWhileItIsWritten)
{
	SettingsHold hold(settings());
	{
		WriterGate gate(folder.native("other"));
		hold.store(bytesOf("loud"));
		hold.store(bytesOf("quiet"));
		EXPECT_FALSE(heldForAnotherRun());
		EXPECT_FALSE(std::filesystem::exists(settings()));
	}
	EXPECT_EQ("quiet", korvane::test::readFile(settings()));
	EXPECT_FALSE(heldForAnotherRun());

	std::filesystem::remove(settings());
	std::filesystem::create_directory(settings());
	korvane::test::LogCapture errors;
	hold.store(bytesOf("louder"));
	StoreWriter::get().waitIdle();
	EXPECT_FALSE(heldForAnotherRun()) << "the failed store keeps the lock while it waits for its retry";
	std::filesystem::remove(settings());
	EXPECT_TRUE(StoreWriter::get().finish());
	EXPECT_EQ("louder", korvane::test::readFile(settings()));
	EXPECT_FALSE(heldForAnotherRun());
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_NE(std::wstring::npos, errors.lines().front().find(L"a folder stands at its name")) << core::wideToNative(errors.lines().front());
}

// A store handed over while another run holds the lock is written once that run lets go, never
// before: the writer's thread waits for it, and says so on the log.
TEST_F(SettingsHoldTest, AStoreWaitsForAnotherRunThatHoldsTheLock)
{
	korvane::test::LogCapture info(log::info);
	SettingsLock other(linkedSettings());
	ASSERT_TRUE(other.tryTake());
	SettingsHold hold(settings());
	hold.store(bytesOf("quiet"));
	ASSERT_TRUE(info.waitFor(L"are held by another run of the game; storing them waits for it"));
	EXPECT_FALSE(std::filesystem::exists(settings()));
	other.release();
	StoreWriter::get().waitIdle();
	EXPECT_EQ("quiet", korvane::test::readFile(settings()));
	EXPECT_FALSE(hold.held());
}

}
