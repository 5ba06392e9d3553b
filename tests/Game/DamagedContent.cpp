/*
 * Runs the game against altered content and measures how it copes. Replacement objects are
 * committed to the database that useEditedContent hands over, while samples are read through a
 * separate connection to the sample database. Once the game runs, frame figures come back through
 * a file it is asked to write, and memory figures from its entry under /proc.
 */
#include <csignal>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Core/System/NativeString.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Shared/GameTypes.h"
#include "DamagedContent.h"

namespace game::test
{

using namespace korvane;

bool DamagedContentTest::prepare(const std::wstring& path, ISerializable* object)
{
	return prepare({ { path, object } });
}

bool DamagedContentTest::prepare(const std::vector<Replacement>& replacements)
{
	return useEditedContent([&](db::Database* database) {
		for (const Replacement& replacement : replacements)
		{
			Ref<db::Instance> instance = database->getInstanceByPath(replacement.path);
			// The chain stops at the first step that fails, so one missing path ends the edit with
			// false and later replacements are not tried.
			if (!instance || !instance->checkout() || !instance->setObject(replacement.object) || !instance->commit())
				return false;
		}
		return true;
	});
}

Ref<ISerializable> DamagedContentTest::readSampleObject(const std::wstring& path)
{
	registerGameTypes();
	Ref<db::Database> database = new db::Database();
	if (!database->open(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(GAMETEST_DATABASE))))
		return nullptr;
	Ref<db::Instance> instance = database->getInstanceByPath(path);
	Ref<ISerializable> object = instance ? instance->getObject() : nullptr;
	database->close();
	return object;
}

void DamagedContentTest::expectTheTerminateRequestEndsTheGame()
{
	// Without this check, a game that had already ended with 0 could pass the checks below.
	ASSERT_TRUE(running()) << "status " << m_earlyStatus << "\n" << log();
	::kill(m_child, SIGTERM);
	ASSERT_TRUE(waitFor([&] { return !running(); }, std::chrono::seconds(60))) << log();
	// WEXITSTATUS only means something after a normal exit; a process killed by SIGTERM itself
	// fails at WIFEXITED.
	EXPECT_TRUE(WIFEXITED(m_earlyStatus) && WEXITSTATUS(m_earlyStatus) == 0) << "status " << m_earlyStatus;
	EXPECT_EQ(std::string::npos, errors().find("the program did not end in time")) << errors();
}

std::optional<DamagedContentTest::FrameTimes> DamagedContentTest::frameTimes()
{
	// The counter gives each report a new name (frames0.txt, then frames1.txt), so the wait below
	// cannot be met by an earlier report.
	const std::string file = m_work.native("frames" + std::to_string(m_reports++) + ".txt");
	key("frames " + file);
	if (!waitFor([&] { return std::filesystem::exists(file); }, std::chrono::seconds(60)))
		return std::nullopt;
	std::istringstream text(korvane::test::readFile(file));
	FrameTimes times;
	long long longest = 0;
	if (!(text >> times.frames >> longest))
		return std::nullopt;
	// Nanoseconds to seconds: 2100000000 becomes 2.1.
	times.longest = double(longest) * 1e-9;
	return times;
}

uint64_t DamagedContentTest::residentBytes() const
{
	return statusBytes("VmRSS:");
}

uint64_t DamagedContentTest::peakResidentBytes() const
{
	return statusBytes("VmHWM:");
}

uint64_t DamagedContentTest::statusBytes(const char* field) const
{
	if (m_child <= 0)
		return 0;
	std::ifstream status("/proc/" + std::to_string(m_child) + "/status");
	for (std::string line; std::getline(status, line);)
	{
		// Matches only at the start of the line. For "VmRSS: 2048 kB", stoull skips the blanks,
		// stops at the unit and gives 2048, returned as 2097152 bytes.
		if (line.rfind(field, 0) == 0)
			return std::stoull(line.substr(std::string(field).size())) * 1024;
	}
	return 0;
}

}
