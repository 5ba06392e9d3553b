#include <filesystem>
#include <fstream>
#include <utility>
#include "Common/BinaryRoundTrip.h"
#include "Common/ChildProcess.h"
#include "Common/RunTool.h"
#include "Common/RoundTrip.h"
#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/Math/Random.h"
#include "Online/ISaveGame.h"
#include "Online/OnlineTestSupport.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/SaveGameStorage.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{

//! Counts its constructions, so that a test can tell whether reading a file made one.
class Counted : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	Counted() { ++constructed; }

	bool serialize(ISerializer&) override { return true; }

	static int32_t constructed;
};

int32_t Counted::constructed = 0;

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.shared.Counted", 0, Counted, ISerializable)

namespace
{

const char* const ChildStoreVariable = "KORVANE_SHARED_TEST_CHILD_STORE";
const std::wstring NoSaveGameLine = L"No save game available; creating new...";

//! Two groups of ten levels; new save games get the volumes 0.25, 0.5 and 0.75.
Ref<StaticGameInfo> description()
{
	Ref<StaticGameInfo> made = makeDescription({ 10, 10 });
	made->m_gameInfo->m_defaultAmbientVolume = 0.25f;
	made->m_gameInfo->m_defaultSoundFxVolume = 0.5f;
	made->m_gameInfo->m_defaultMusicVolume = 0.75f;
	return made;
}

bool isNewSaveGame(const SaveGameData* saveGame)
{
	return saveGame && saveGame->m_currentTheme == -1 && saveGame->m_ambientVolume == 0.25f && saveGame->m_musicVolume == 0.75f &&
		saveGame->m_score == std::vector<int32_t>(20, 0);
}

//! The bytes a version 5 save game is stored as, written by hand from its member list.
Bytes version5(uint32_t scoreCount = 2)
{
	Bytes bytes;
	bytes.object(1, "game.SaveGameData", 5).i32(2).i32(0).i32(7).f32(0.5f).f32(0.5f).f32(0.5f).flag(false);
	bytes.count(scoreCount).i32(40).i32(0);
	bytes.count(2).i32(3).i32(0);
	return bytes;
}

class SaveGameStorageTest : public korvane::test::SessionTest
{
protected:
	//! Plants a file in the store's folder, as a damaged disk or another program would leave it.
	void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
	{
		// After the platform's own stores, which would otherwise replace or remove it.
		steam::waitForStores();
		std::ofstream out(m_folder.native("remote/" + name), std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		ASSERT_TRUE(out.good()) << name;
	}

	//! Loads with the error and info lines caught; the info lines are returned.
	Ref<SaveGameData> load(std::vector<std::wstring>* outInfo = nullptr, std::vector<std::wstring>* outErrors = nullptr)
	{
		LogCapture errors;
		LogCapture info(log::info);
		Ref<SaveGameData> saveGame = loadSaveGame(m_session, m_description);
		// What the load handed over (a damaged file kept aside) is on the disk for the test to look at.
		steam::waitForStores();
		if (outInfo)
			*outInfo = info.lines();
		if (outErrors)
			*outErrors = errors.lines();
		return saveGame;
	}

	Ref<StaticGameInfo> m_description = description();
};

}

TEST_F(SaveGameStorageTest, NothingStoredGivesANewSaveGame)
{
	std::vector<std::wstring> info;
	std::vector<std::wstring> errors;
	Ref<SaveGameData> saveGame = load(&info, &errors);
	EXPECT_TRUE(isNewSaveGame(saveGame));
	EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info);
	EXPECT_TRUE(errors.empty());

	// Without a session there is nothing to list either.
	LogCapture infoWithout(log::info);
	EXPECT_TRUE(isNewSaveGame(loadSaveGame(nullptr, m_description)));
	EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, infoWithout.lines());
}

TEST_F(SaveGameStorageTest, StoredSaveGameReadsBackUnderItsName)
{
	Ref<SaveGameData> stored = m_description->createSaveGame();
	stored->m_currentTheme = 2;
	stored->m_currentGroup = 0;
	stored->m_score[14] = 210;
	ASSERT_TRUE(storeSaveGame(m_session, stored));

	RefArray<online::ISaveGame> saveGames;
	ASSERT_TRUE(m_session->getAvailableSaveGames(saveGames));
	ASSERT_EQ(1u, saveGames.size());
	EXPECT_EQ(L"Halvorn", saveGames[0]->getName());

	std::vector<std::wstring> info;
	Ref<SaveGameData> read = load(&info);
	ASSERT_TRUE(read);
	EXPECT_NE(stored.ptr(), read.ptr());
	EXPECT_TRUE(info.empty());
	EXPECT_EQ(binaryOf(stored), binaryOf(read));
}

// The save game is read by its name: what else lies in the folder, before or after it in the
// listing, is neither read nor touched.
TEST_F(SaveGameStorageTest, TheSaveGameIsReadByItsNameWhateverLiesBesideIt)
{
	Ref<SaveGameData> saved = m_description->createSaveGame();
	saved->m_currentLevel = 2;
	Ref<SaveGameData> backup = m_description->createSaveGame();
	backup->m_currentLevel = 1;
	const std::string notes = "level 3 is hard\n";
	const std::vector<std::pair<std::string, std::vector<uint8_t>>> strays = {
		{ "notes", std::vector<uint8_t>(notes.begin(), notes.end()) },
		{ "Halvorn.bak", binaryOf(backup) },
		{ "zzz", binaryOf(Ref<LevelInfo>(new LevelInfo())) },
		{ "Another", binaryOf(backup) },
	};
	for (const auto& [name, bytes] : strays)
		writeFile(name, bytes);

	// Strays alone are no save game: new progress, and the strays stay as they are.
	std::vector<std::wstring> info;
	std::vector<std::wstring> errors;
	EXPECT_TRUE(isNewSaveGame(load(&info, &errors)));
	EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info);
	EXPECT_TRUE(errors.empty());

	ASSERT_TRUE(storeSaveGame(m_session, saved));
	for (int32_t round = 0; round < 2; ++round)
	{
		Ref<SaveGameData> read = load(&info, &errors);
		ASSERT_TRUE(read) << round;
		EXPECT_EQ(2, read->m_currentLevel) << round;
		EXPECT_TRUE(info.empty()) << round;
		EXPECT_TRUE(errors.empty()) << round;
	}
	for (const auto& [name, bytes] : strays)
		EXPECT_EQ(std::string(bytes.begin(), bytes.end()), readFile(m_folder.native("remote/" + name))) << name;
}

// A damaged save game is moved aside under a free name with a warning, so that the next stored
// result does not replace what a player may still recover.
TEST_F(SaveGameStorageTest, ADamagedSaveGameIsKeptAsideAndNotReplaced)
{
	const std::vector<uint8_t> damaged = { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x13 };
	std::vector<uint8_t> truncated = version5().bytes();
	truncated.resize(truncated.size() / 2);
	for (const auto& [bytes, keptAs] : { std::make_pair(damaged, std::string("Halvorn.damaged-1")), std::make_pair(truncated, std::string("Halvorn.damaged-2")) })
	{
		writeFile("Halvorn", bytes);
		LogCapture warnings(log::warning);
		std::vector<std::wstring> info;
		EXPECT_TRUE(isNewSaveGame(load(&info)));
		EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info);
		EXPECT_EQ(std::vector<std::wstring>{ L"Unable to read save game \"Halvorn\"; kept as \"" + core::narrowToWide(keptAs) + L"\", new progress starts" },
			warnings.lines());
		EXPECT_EQ(std::string(bytes.begin(), bytes.end()), readFile(m_folder.native("remote/" + keptAs)));
		EXPECT_FALSE(std::filesystem::exists(m_folder.native("remote/Halvorn")));
	}

	// The next result is stored under the save name; the kept files stay.
	Ref<SaveGameData> improved = m_description->createSaveGame();
	improved->m_score[12] = 80;
	ASSERT_TRUE(storeSaveGame(m_session, improved));
	Ref<SaveGameData> read = load();
	ASSERT_TRUE(read);
	EXPECT_EQ(80, read->m_score[12]);
	EXPECT_EQ(std::string(damaged.begin(), damaged.end()), readFile(m_folder.native("remote/Halvorn.damaged-1")));
	EXPECT_EQ(std::string(truncated.begin(), truncated.end()), readFile(m_folder.native("remote/Halvorn.damaged-2")));

	// An empty file holds nothing to keep: it is only missing.
	writeFile("Halvorn", {});
	LogCapture errors;
	EXPECT_TRUE(isNewSaveGame(load()));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_FALSE(std::filesystem::exists(m_folder.native("remote/Halvorn.damaged-3")));
}

// A write is flushed to the disk before it takes the save game's name: when the flush fails the
// save game on the disk stays as it was, and no unfinished file is left. The store writer says so
// once, naming the file, and keeps the new save game, which the game reads back meanwhile.
TEST_F(SaveGameStorageTest, AWriteThatCannotBeFlushedLeavesTheStoredSaveGame)
{
	Ref<SaveGameData> first = m_description->createSaveGame();
	first->m_score[11] = 40;
	ASSERT_TRUE(storeSaveGame(m_session, first));
	// On the disk before the next is handed over, which would otherwise take its place.
	steam::waitForStores();
	switches([](steam::Switches& s) { s.fileSyncFails = true; });
	Ref<SaveGameData> second = m_description->createSaveGame();
	second->m_score[11] = 90;
	LogCapture errors;
	EXPECT_TRUE(storeSaveGame(m_session, second));
	steam::waitForStores();
	EXPECT_EQ((std::vector<std::wstring>{ L"Storing \"" + m_folder.wide("remote/Halvorn") +
		L"\" failed; flushing its new file to the disk failed (the stand-in's switch); kept, and tried again later and at the end" }),
		errors.lines());
	switches([](steam::Switches& s) { s.fileSyncFails = false; });
	const Ref<SaveGameData> onDisk = readBinary<SaveGameData>(korvane::test::readFileBytes(m_folder.native("remote/Halvorn")));
	ASSERT_TRUE(onDisk);
	EXPECT_EQ(40, onDisk->m_score[11]);
	for (const auto& entry : std::filesystem::directory_iterator(m_folder.native("remote")))
		EXPECT_EQ("Halvorn", entry.path().filename().string());
	Ref<SaveGameData> read = load();
	ASSERT_TRUE(read);
	EXPECT_EQ(90, read->m_score[11]);
	// The disk flushes again: the end's try puts the kept save game on it.
	EXPECT_TRUE(korvane::StoreWriter::get().finish());
	const Ref<SaveGameData> stored = readBinary<SaveGameData>(korvane::test::readFileBytes(m_folder.native("remote/Halvorn")));
	ASSERT_TRUE(stored);
	EXPECT_EQ(90, stored->m_score[11]);
}

// A process ended between a save's write and its rename leaves the write's file behind; the next
// start removes it and reads the save game that was stored before.
TEST_F(SaveGameStorageTest, AnUnfinishedWriteLeftByAKilledProcessIsRemovedOnTheNextStart)
{
	Ref<SaveGameData> stored = m_description->createSaveGame();
	stored->m_score[14] = 150;
	ASSERT_TRUE(storeSaveGame(m_session, stored));
	steam::waitForStores();
	const std::string unfinished = m_folder.native("remote/.new-Halvorn");
	{
		std::ofstream out(unfinished, std::ios::binary);
		out << "half a save ga";
	}

	// The next start of the platform.
	m_session = nullptr;
	m_manager->destroy();
	m_manager = new online::SessionManagerSteam();
	ASSERT_TRUE(m_manager->create());
	m_session = createSession();

	EXPECT_FALSE(std::filesystem::exists(unfinished));
	Ref<SaveGameData> read = load();
	ASSERT_TRUE(read);
	EXPECT_EQ(150, read->m_score[14]);
}

TEST_F(SaveGameStorageTest, DamagedForeignAndTruncatedFilesAreRefused)
{
	registerGameTypes();
	const std::vector<uint8_t> good = version5().bytes();
	ASSERT_TRUE(readBinary<SaveGameData>(good));
	std::vector<uint8_t> longer = good;
	longer.push_back(0);
	const std::string xml = writeXml(Ref<SaveGameData>(new SaveGameData()));

	struct Case
	{
		const char* name;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ "one byte more", longer },
		{ "another game type", binaryOf(Ref<LevelInfo>(new LevelInfo())) },
		{ "no such type", Bytes().object(1, "game.SaveGameDatum", 5).i32(2).bytes() },
		{ "a type with no factory", Bytes().object(1, "game.GameEnvironment", 0).bytes() },
		{ "a null object", Bytes().nullObject().bytes() },
		{ "the XML form", std::vector<uint8_t>(xml.begin(), xml.end()) },
		{ "noise", { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x13 } },
		// A count of a billion elements behind a few bytes must not be taken for memory.
		{ "a count past the bytes", version5(0x40000000u).bytes() },
	};
	for (const Case& c : cases)
	{
		writeFile("Halvorn", c.bytes);
		std::vector<std::wstring> info;
		std::vector<std::wstring> errors;
		EXPECT_TRUE(isNewSaveGame(load(&info, &errors))) << c.name;
		EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info) << c.name;
		EXPECT_FALSE(errors.empty()) << c.name;
	}

	// Cut at every offset: an empty file is only missing, every other cut is refused with a line.
	for (size_t size = 0; size < good.size(); ++size)
	{
		writeFile("Halvorn", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(size)));
		std::vector<std::wstring> info;
		std::vector<std::wstring> errors;
		EXPECT_TRUE(isNewSaveGame(load(&info, &errors))) << size;
		EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info) << size;
		EXPECT_EQ(size == 0, errors.empty()) << size;
	}

	writeFile("Halvorn", good);
	Ref<SaveGameData> read = load();
	ASSERT_TRUE(read);
	EXPECT_EQ(7, read->m_currentLevel);
	EXPECT_EQ((std::vector<int32_t>{ 40, 0 }), read->m_score);
}

TEST_F(SaveGameStorageTest, OnlyTheSaveGamesOwnTypeIsMadeFromTheFile)
{
	const int32_t before = Counted::constructed;
	writeFile("Halvorn", binaryOf(Ref<Counted>(new Counted())));
	EXPECT_EQ(before + 1, Counted::constructed);

	std::vector<std::wstring> errors;
	EXPECT_TRUE(isNewSaveGame(load(nullptr, &errors)));
	EXPECT_EQ(before + 1, Counted::constructed);
	ASSERT_FALSE(errors.empty());
	EXPECT_EQ(L"Unable to serialize \"object\"; type \"test.shared.Counted\" is not of type \"game.SaveGameData\"", errors.front());
}

TEST_F(SaveGameStorageTest, MutatedFilesReadOrGiveANewSaveGame)
{
	const std::vector<uint8_t> good = version5().bytes();
	Random random(20240533);
	int32_t read = 0;
	for (int32_t round = 0; round < 2000; ++round)
	{
		std::vector<uint8_t> bytes = good;
		const uint32_t changes = 1 + random.next() % 4;
		for (uint32_t i = 0; i < changes; ++i)
			bytes[random.next() % bytes.size()] = uint8_t(random.next());
		writeFile("Halvorn", bytes);
		Ref<SaveGameData> saveGame = load();
		ASSERT_TRUE(saveGame) << round;
		if (!isNewSaveGame(saveGame))
			++read;
		// A refused file was kept aside; the next round's goes under the same name again.
		std::filesystem::remove(m_folder.native("remote/Halvorn.damaged-1"));
	}
	// Changed values in the members still read; the reads and the refusals both happen.
	EXPECT_GT(read, 0);
	EXPECT_LT(read, 2000);
}

TEST_F(SaveGameStorageTest, FailedWriteIsReported)
{
	switches([](steam::Switches& s) { s.fileWriteFails = true; });
	LogCapture errors;
	EXPECT_FALSE(storeSaveGame(m_session, m_description->createSaveGame()));
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_EQ(L"Unable to create save game", errors.lines().back());

	LogCapture errorsWithout;
	EXPECT_FALSE(storeSaveGame(nullptr, m_description->createSaveGame()));
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to create save game" }, errorsWithout.lines());
}

// A version 4 record is not read: whatever follows its header, it keeps the values a new object has.
TEST_F(SaveGameStorageTest, VersionFourKeepsTheDefaults)
{
	registerGameTypes();
	Bytes withMembers;
	withMembers.object(1, "game.SaveGameData", 4).i32(2).i32(3).i32(4).f32(0.5f).f32(0.5f).f32(0.5f).flag(false);
	withMembers.count(2).i32(7).i32(8).count(2).i32(1).i32(2);
	{
		Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(withMembers.bytes().data()), int32_t(withMembers.bytes().size()), true, false);
		Ref<SaveGameData> read = checkedCast<SaveGameData>(BinarySerializer(stream).readObject());
		ASSERT_TRUE(read);
		EXPECT_EQ(-1, read->m_currentTheme);
		EXPECT_EQ(-1, read->m_currentGroup);
		EXPECT_EQ(-1, read->m_currentLevel);
		EXPECT_EQ(1.0f, read->m_ambientVolume);
		EXPECT_EQ(1.0f, read->m_soundFxVolume);
		EXPECT_EQ(1.0f, read->m_musicVolume);
		EXPECT_TRUE(read->m_rumbleEnabled);
		EXPECT_TRUE(read->m_score.empty());
		EXPECT_TRUE(read->m_pixelatedBlocks.empty());
	}

	const std::string xml =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"game.SaveGameData\" version=\"4\">\n"
		"\t<CurrentTheme>2</CurrentTheme>\n\t<CurrentGroup>3</CurrentGroup>\n\t<CurrentLevel>4</CurrentLevel>\n"
		"\t<AmbientVolume>0.5</AmbientVolume>\n\t<SoundFxVolume>0.5</SoundFxVolume>\n\t<MusicVolume>0.5</MusicVolume>\n"
		"\t<RumbleEnabled>false</RumbleEnabled>\n\t<Score>\n\t\t<item>7</item>\n\t</Score>\n\t<PixelatedBlocks/>\n"
		"</object>\n";
	Ref<SaveGameData> fromXml = readXml<SaveGameData>(xml);
	ASSERT_TRUE(fromXml);
	EXPECT_EQ(-1, fromXml->m_currentTheme);
	EXPECT_EQ(1.0f, fromXml->m_musicVolume);
	EXPECT_TRUE(fromXml->m_score.empty());

	// Stored as a bare record, it is used as it is; the level results then size its arrays.
	writeFile("Halvorn", Bytes().object(1, "game.SaveGameData", 4).bytes());
	std::vector<std::wstring> info;
	Ref<SaveGameData> stored = load(&info);
	ASSERT_TRUE(stored);
	EXPECT_TRUE(info.empty());
	EXPECT_EQ(1.0f, stored->m_ambientVolume);
	EXPECT_TRUE(stored->m_score.empty());
	Ref<DynamicGameData> results = new DynamicGameData(stored, m_description);
	EXPECT_EQ(std::vector<int32_t>(20, 0), stored->m_score);
	EXPECT_EQ(std::vector<int32_t>(20, 0), stored->m_pixelatedBlocks);
	EXPECT_EQ(0, results->getTotalTakenFlowers());

	// With its old members behind it the file holds more than one object, which the storage refuses.
	writeFile("Halvorn", withMembers.bytes());
	EXPECT_TRUE(isNewSaveGame(load(&info)));
	EXPECT_EQ(std::vector<std::wstring>{ NoSaveGameLine }, info);
}

// Run as a child process of the test below, against the store it names.
TEST(SaveGameProcessTest, DISABLED_ChildReadsAndImproves)
{
	const char* store = std::getenv(ChildStoreVariable);
	ASSERT_NE(nullptr, store);
	steam::setStoreFolder(store);
	Ref<online::SessionManagerSteam> manager = new online::SessionManagerSteam();
	ASSERT_TRUE(manager->create());
	Ref<online::ISession> session = manager->createSession(manager->getCurrentUser(), {});
	ASSERT_TRUE(session);

	LogCapture info(log::info);
	Ref<SaveGameData> saveGame = loadSaveGame(session, description());
	ASSERT_TRUE(saveGame);
	EXPECT_TRUE(info.lines().empty());
	EXPECT_EQ(3, saveGame->m_currentTheme);
	EXPECT_EQ(0, saveGame->m_currentGroup);
	EXPECT_EQ(4, saveGame->m_currentLevel);
	EXPECT_EQ(0.25f, saveGame->m_ambientVolume);
	EXPECT_FALSE(saveGame->m_rumbleEnabled);
	ASSERT_EQ(20u, saveGame->m_score.size());
	EXPECT_EQ(150, saveGame->m_score[14]);
	EXPECT_EQ(6, saveGame->m_pixelatedBlocks[14]);

	saveGame->m_score[15] = 90;
	EXPECT_TRUE(storeSaveGame(session, saveGame));
	manager->destroy();
}

TEST_F(SaveGameStorageTest, SaveGameSurvivesAProcessRestart)
{
	Ref<SaveGameData> saveGame = m_description->createSaveGame();
	saveGame->m_currentTheme = 3;
	saveGame->m_currentGroup = 0;
	saveGame->m_currentLevel = 4;
	saveGame->m_rumbleEnabled = false;
	saveGame->m_score[14] = 150;
	saveGame->m_pixelatedBlocks[14] = 6;
	ASSERT_TRUE(storeSaveGame(m_session, saveGame));
	steam::waitForStores();

	EXPECT_EQ(0, runTestInChildProcess("SaveGameProcessTest.DISABLED_ChildReadsAndImproves", std::string(ChildStoreVariable) + "=" + m_folder.native()));

	Ref<SaveGameData> read = load();
	ASSERT_TRUE(read);
	EXPECT_EQ(150, read->m_score[14]);
	EXPECT_EQ(90, read->m_score[15]);
	EXPECT_EQ(3, read->m_currentTheme);
}

}
