#include "Common/BinaryRoundTrip.h"
#include "Common/ChildProcess.h"
#include "Common/SerializableObjects.h"
#include "Core/Misc/String.h"
#include "Online/ISaveGame.h"
#include "Online/OnlineTestSupport.h"

namespace korvane::test
{

// The registered name is spelled out again in the XML text and in an expected log line below, so
// they change together.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.online.Leaf", 0, Leaf, ISerializable)

//! A class that cannot write itself.
class Refusing : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Returning false makes createSaveGame give up before it has bytes to write.
	bool serialize(ISerializer&) override { return false; }
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.online.Refusing", 0, Refusing, ISerializable)

namespace
{

// The parent passes its store folder as NAME=value under this name, and the child test reads it
// back with getenv.
const char* const ChildStoreVariable = "KORVANE_ONLINE_TEST_CHILD_STORE";

Ref<Leaf> leaf(int32_t weight)
{
	Ref<Leaf> object = new Leaf();
	object->weight = weight;
	return object;
}

//! The weight of the save game's object; -1 when it gives none or not a leaf.
int32_t weightOf(const online::ISaveGame* saveGame)
{
	Ref<ISerializable> object = saveGame->getAttachment();
	const Leaf* read = checkedCast<Leaf>(object.ptr());
	return read ? read->weight : -1;
}

class SaveGameTest : public SessionTest
{
protected:

	// Starts from an empty array because getAvailableSaveGames appends, so the size is the number
	// of files in storage.
	RefArray<online::ISaveGame> list()
	{
		RefArray<online::ISaveGame> saveGames;
		EXPECT_TRUE(m_session->getAvailableSaveGames(saveGames));
		return saveGames;
	}

	// Goes past the session, so a file can hold bytes the serializer would not write. A failed
	// ASSERT returns from this helper only; the calling test goes on.
	void writeRaw(const std::string& name, const std::vector<uint8_t>& bytes)
	{
		ASSERT_TRUE(SteamRemoteStorage()->FileWrite(name.c_str(), bytes.data(), int32(bytes.size())));
	}
};

TEST_F(SaveGameTest, WrittenListedReadAndReplaced)
{
	RefArray<online::ISaveGame> before = list();
	EXPECT_EQ(0u, before.size());

	Ref<online::ISaveGame> created = m_session->createSaveGame(L"Halvorn", leaf(7));
	ASSERT_NE(nullptr, created);
	EXPECT_EQ(L"Halvorn", created->getName());
	EXPECT_EQ(7, weightOf(created));

	// The file holds exactly what the serializer writes for the object.
	steam::waitForStores();
	// The file is read straight from the folder, not through the storage interface, so it has to
	// be on disk by now.
	EXPECT_EQ(writeBinary(leaf(7)), std::vector<uint8_t>(
		std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(m_folder.native("remote/Halvorn"), std::ios::binary)),
		std::istreambuf_iterator<char>()));

	// The same name replaces the file: one entry with weight 8 is expected, not two entries.
	ASSERT_NE(nullptr, m_session->createSaveGame(L"Halvorn", leaf(8)));
	RefArray<online::ISaveGame> saveGames = list();
	ASSERT_EQ(1u, saveGames.size());
	EXPECT_EQ(L"Halvorn", saveGames[0]->getName());
	EXPECT_EQ(8, weightOf(saveGames[0]));

	// The list is appended to, in name order.
	ASSERT_NE(nullptr, m_session->createSaveGame(L"Another", leaf(1)));
	// The array still holds one entry, so two appended files make 3: the old Halvorn at 0, then
	// Another and Halvorn, although Halvorn was written first.
	EXPECT_TRUE(m_session->getAvailableSaveGames(saveGames));
	ASSERT_EQ(3u, saveGames.size());
	EXPECT_EQ(L"Another", saveGames[1]->getName());
	EXPECT_EQ(L"Halvorn", saveGames[2]->getName());
}

TEST_F(SaveGameTest, EmptyStorageLeavesTheArray)
{
	RefArray<online::ISaveGame> saveGames;
	Ref<online::ISaveGame> kept = m_session->createSaveGame(L"Temporary", leaf(1));
	ASSERT_NE(nullptr, kept);
	saveGames.push_back(kept);
	ASSERT_TRUE(SteamRemoteStorage()->FileDelete("Temporary"));
	// Storage is empty while the array holds one entry. The call still succeeds, and clearing the
	// array first would fail the checks below.
	EXPECT_TRUE(m_session->getAvailableSaveGames(saveGames));
	ASSERT_EQ(1u, saveGames.size());
	EXPECT_EQ(kept.ptr(), saveGames[0]);
}

TEST_F(SaveGameTest, MissingOrEmptyFilesGiveNothingQuietly)
{
	writeRaw("Empty", {});
	LogCapture errors;
	// The empty file is the only one in storage, so entry 0 is that file.
	EXPECT_EQ(nullptr, Ref<online::ISaveGame>(list()[0])->getAttachment());
	ASSERT_TRUE(SteamRemoteStorage()->FileDelete("Empty"));
	Ref<online::ISaveGame> created = m_session->createSaveGame(L"Gone", leaf(2));
	ASSERT_TRUE(SteamRemoteStorage()->FileDelete("Gone"));
	// The save game outlives its file. The attachment is read from storage when asked for, so the
	// deletion shows here as null.
	EXPECT_EQ(nullptr, created->getAttachment());
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(SaveGameTest, ForeignAndDamagedFilesAreRefused)
{
	const std::vector<uint8_t> good = writeBinary(leaf(5));
	ASSERT_GT(good.size(), 4u);
	std::vector<uint8_t> longer = good;
	// One byte left over after a complete object must be refused just as one byte missing is.
	longer.push_back(0);
	const std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
	const std::string text = "<?xml version=\"1.0\"?><object type=\"test.online.Leaf\"/>";

	struct Case
	{
		const char* name;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ "Text", std::vector<uint8_t>(text.begin(), text.end()) },
		{ "Noise", { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x13 } },
		{ "Longer", longer },
		{ "Shorter", shorter }
	};
	for (const Case& c : cases)
	{
		writeRaw(c.name, c.bytes);
		online::ISaveGame* saveGame = nullptr;
		// The array must stay in scope, because saveGame is a raw pointer to an object it holds.
		RefArray<online::ISaveGame> saveGames = list();
		for (online::ISaveGame* candidate : saveGames)
		{
			if (candidate->getName() == core::narrowToWide(c.name))
				saveGame = candidate;
		}
		ASSERT_NE(nullptr, saveGame) << c.name;
		LogCapture errors;
		EXPECT_EQ(nullptr, saveGame->getAttachment()) << c.name;
		// The serializer may say what it could not read before the save game's own line.
		const std::vector<std::wstring> lines = errors.lines();
		// Stops here when nothing was logged, as back() on an empty vector is undefined.
		ASSERT_FALSE(lines.empty()) << c.name;
		EXPECT_EQ(0u, lines.back().find(L"Unable to read save game \"" + core::narrowToWide(c.name) + L"\"; ")) << c.name;
	}

	// The good bytes under another name still read.
	writeRaw("Good", good);
	for (online::ISaveGame* candidate : list())
	{
		if (candidate->getName() == L"Good")
		{
			EXPECT_EQ(5, weightOf(candidate));
		}
	}
}

TEST_F(SaveGameTest, OnlyTheNamedRootTypeIsCreated)
{
	ASSERT_NE(nullptr, m_session->createSaveGame(L"Halvorn", leaf(9)));
	RefArray<online::ISaveGame> saveGames = list();
	ASSERT_EQ(1u, saveGames.size());

	Ref<ISerializable> read = saveGames[0]->getAttachment(Leaf::getClassTypeInfo());
	ASSERT_TRUE(checkedCast<Leaf>(read.ptr()));
	EXPECT_EQ(9, checkedCast<Leaf>(read.ptr())->weight);

	// A file of another type is refused before an object of it is made.
	LogCapture errors;
	// The file holds a Leaf, so asking for another root type gives two lines: the serializer's
	// reason first, then the save game's own.
	EXPECT_EQ(nullptr, saveGames[0]->getAttachment(Refusing::getClassTypeInfo()));
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(2u, lines.size());
	EXPECT_EQ(L"Unable to serialize \"object\"; type \"test.online.Leaf\" is not of type \"test.online.Refusing\"", lines[0]);
	EXPECT_EQ(0u, lines[1].find(L"Unable to read save game \"Halvorn\"; "));
}

TEST_F(SaveGameTest, FailedWritesKeepTheOldFile)
{
	ASSERT_NE(nullptr, m_session->createSaveGame(L"Halvorn", leaf(3)));

	switches([](steam::Switches& s) { s.fileWriteFails = true; });
	{
		LogCapture errors;
		EXPECT_EQ(nullptr, m_session->createSaveGame(L"Halvorn", leaf(4)));
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to create save game; Steam FileWrite failed" }, errors.lines());
	}
	// Switched back before the next case, so that its failure can come from the serialization
	// alone.
	switches([](steam::Switches& s) { s.fileWriteFails = false; });

	// An object that cannot be written never replaces the stored one.
	Ref<Refusing> refusing = new Refusing();
	{
		LogCapture errors;
		EXPECT_EQ(nullptr, m_session->createSaveGame(L"Halvorn", refusing));
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to create save game; unable to serialize \"test.online.Refusing\"" }, errors.lines());
	}

	// After both failures there is still one file, and it holds 3 rather than 4.
	RefArray<online::ISaveGame> saveGames = list();
	ASSERT_EQ(1u, saveGames.size());
	EXPECT_EQ(3, weightOf(saveGames[0]));
}

// Run as a child process of the test below, against the store it names.
TEST(SaveGameProcessTest, DISABLED_ChildReadsAndReplaces)
{
	// The DISABLED_ prefix keeps googletest from running this in an ordinary run, where the
	// variable would not be set.
	const char* store = std::getenv(ChildStoreVariable);
	ASSERT_NE(nullptr, store);
	// Set before the manager is created, so that the platform starts on the parent's files.
	steam::setStoreFolder(store);
	Ref<online::SessionManagerSteam> manager = new online::SessionManagerSteam();
	ASSERT_TRUE(manager->create());
	Ref<online::ISession> session = manager->createSession(manager->getCurrentUser(), {});
	RefArray<online::ISaveGame> saveGames;
	ASSERT_TRUE(session->getAvailableSaveGames(saveGames));
	ASSERT_EQ(1u, saveGames.size());
	EXPECT_EQ(L"Halvorn", saveGames[0]->getName());
	EXPECT_EQ(11, weightOf(saveGames[0]));
	EXPECT_NE(nullptr, session->createSaveGame(L"Halvorn", leaf(12)));
	manager->destroy();
}

TEST_F(SaveGameTest, ReadAndReplacedByTheNextProcess)
{
	ASSERT_NE(nullptr, m_session->createSaveGame(L"Halvorn", leaf(11)));
	// The child sees only what is on disk, so the file must have arrived before it starts.
	steam::waitForStores();

	EXPECT_EQ(0, runTestInChildProcess("SaveGameProcessTest.DISABLED_ChildReadsAndReplaces", std::string(ChildStoreVariable) + "=" + m_folder.native()));

	RefArray<online::ISaveGame> saveGames = list();
	ASSERT_EQ(1u, saveGames.size());
	// The child wrote 12 while this manager kept running; a copy held in memory here would still
	// give 11.
	EXPECT_EQ(12, weightOf(saveGames[0]));
}

}
}
