/*
 * Checks how DynamicGameData combines a save game's scores and pixelated block counts with the
 * level records of a StaticGameInfo. Its constructor extends the save game's own arrays to the
 * number of levels, so the tests look both at the getters and at the save data. Levels are
 * numbered straight through, and a group is a run of ten. Flowers taken are not saved: they are
 * derived from the scores when the object is built and marked again by setScore.
 */
#include "Common/LogCapture.h"
#include "Core/AssertTestMode.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

// Both arrays get the same length, with the block counts at 0, so a test only has to state the
// scores.
Ref<SaveGameData> saveGameWithScores(const std::vector<int32_t>& scores)
{
	Ref<SaveGameData> saveGame = new SaveGameData();
	saveGame->m_score = scores;
	saveGame->m_pixelatedBlocks.assign(scores.size(), 0);
	return saveGame;
}

}

TEST(LevelResultsTest, ResultsAreSizedToTheLevelRecords)
{
	// Ten groups of ten make 100 levels, each with 2 flowers and 5 pixels, hence the total of 100
	// * 5 = 500 below.
	Ref<StaticGameInfo> description = makeDescription({ 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 }, 4, 2, 5);

	// A save game read from before version 5 has no results at all.
	Ref<SaveGameData> old = new SaveGameData();
	Ref<DynamicGameData> fromOld = new DynamicGameData(old, description);
	EXPECT_EQ(std::vector<int32_t>(100, 0), old->m_score);
	EXPECT_EQ(std::vector<int32_t>(100, 0), old->m_pixelatedBlocks);
	EXPECT_EQ(0, fromOld->getTotalTakenFlowers());
	EXPECT_EQ(500, fromOld->getTotalPixels());
	EXPECT_EQ(2, fromOld->getLevelFlowers(99));
	EXPECT_EQ(5, fromOld->getLevelPixels(0));

	// Fifty results are extended to a hundred; the fifty keep their values.
	std::vector<int32_t> fifty(50, 0);
	fifty[12] = 40;
	fifty[49] = 7;
	Ref<SaveGameData> shorter = saveGameWithScores(fifty);
	shorter->m_pixelatedBlocks[49] = 3;
	Ref<DynamicGameData> fromShorter = new DynamicGameData(shorter, description);
	ASSERT_EQ(100u, shorter->m_score.size());
	ASSERT_EQ(100u, shorter->m_pixelatedBlocks.size());
	EXPECT_EQ(40, fromShorter->getScore(12));
	EXPECT_EQ(7, fromShorter->getScore(49));
	EXPECT_EQ(3, fromShorter->getPixelatedBlocks(49));
	EXPECT_EQ(0, fromShorter->getScore(50));
	// Only levels 12 and 49 have a score above 0, and each brings its 2 flowers. Level 48 is at 0
	// and brings none.
	EXPECT_EQ(4, fromShorter->getTotalTakenFlowers());
	EXPECT_EQ(2, fromShorter->getTakenFlowers(49));
	EXPECT_EQ(0, fromShorter->getTakenFlowers(48));
}

TEST(LevelResultsTest, TotalsFlowersAndCompletion)
{
	Ref<StaticGameInfo> description = makeDescription({ 10, 10, 10 }, 4, 1, 10);
	// Level 12 differs from the others, which have 1 flower, so a total of 3 shows that the
	// level's own record was used.
	description->m_levelStats[12].m_flowers = 3;
	std::vector<int32_t> scores(30, 0);
	scores[12] = 40;
	Ref<DynamicGameData> results = new DynamicGameData(saveGameWithScores(scores), description);
	EXPECT_EQ(3, results->getTotalTakenFlowers());
	EXPECT_EQ(1, results->getCompletedLevelCount());
	EXPECT_EQ(40, results->getTotalScore());
	// Level 12 lies in group 1, which covers levels 10 to 19. Groups 3 and -1 do not exist here
	// and answer 0.
	EXPECT_EQ(40, results->getGroupScore(1));
	EXPECT_EQ(0, results->getGroupScore(0));
	EXPECT_EQ(0, results->getGroupScore(3));
	EXPECT_EQ(0, results->getGroupScore(-1));
	EXPECT_EQ(300, results->getTotalPixels());

	// Getters answer 0 outside the arrays, setters there do nothing.
	EXPECT_EQ(0, results->getScore(30));
	EXPECT_EQ(0, results->getScore(-1));
	EXPECT_EQ(0, results->getPixelatedBlocks(30));
	EXPECT_EQ(0, results->getLevelPixels(30));
	EXPECT_EQ(0, results->getLevelFlowers(-5));
	EXPECT_EQ(0, results->getTakenFlowers(31));
	// Index 30 is one past the end; writing there must not grow the array, which the size check
	// below confirms.
	results->setScore(30, 9);
	results->setScore(-1, 9);
	results->setPixelatedBlocks(30, 9);
	EXPECT_EQ(30u, results->getSaveGameData()->m_score.size());
	EXPECT_EQ(40, results->getTotalScore());

	// Huge scores from a damaged save game do not overflow the totals.
	results->setScore(13, 2147483647);
	results->setScore(14, 2147483647);
	// 40 plus twice 2147483647 does not fit in 32 bits, so the total stops at the largest int32_t
	// value.
	EXPECT_EQ(2147483647, results->getTotalScore());
}

TEST(LevelResultsTest, GroupAndGameCompletionTable)
{
	struct Case
	{
		const char* name;
		std::vector<int32_t> scores;
		bool group0;
		bool group1;
		bool group2;
		bool game;
	};
	std::vector<int32_t> all(30, 5);
	std::vector<int32_t> firstGroupMissing = all;
	firstGroupMissing[3] = 0;
	std::vector<int32_t> secondGroupMissing = all;
	secondGroupMissing[19] = 0;
	std::vector<int32_t> onlyFirstGroup(10, 0);
	// With nine entries level 9 is absent, so even group 0 is incomplete although every score
	// present is above 0.
	std::vector<int32_t> nine(9, 5);
	const Case cases[] = {
		{ "all", all, true, true, true, true },
		// The first group does not count for the game.
		{ "first group missing one", firstGroupMissing, false, true, true, true },
		{ "second group missing one", secondGroupMissing, true, false, true, false },
		// Exactly ten entries complete the game whatever they hold; nine do not.
		{ "ten empty", onlyFirstGroup, false, false, false, true },
		{ "nine", nine, false, false, false, false },
	};
	const Ref<StaticGameInfo> withoutLevels = new StaticGameInfo();
	for (const Case& c : cases)
	{
		Ref<SaveGameData> saveGame = saveGameWithScores(c.scores);
		// Without level records nothing is extended, so the counts stay as given.
		Ref<DynamicGameData> results = new DynamicGameData(saveGame, withoutLevels);
		EXPECT_EQ(c.group0, results->isGroupCompleted(0)) << c.name;
		EXPECT_EQ(c.group1, results->isGroupCompleted(1)) << c.name;
		EXPECT_EQ(c.group2, results->isGroupCompleted(2)) << c.name;
		// Group 3 would start at index 30, past the longest score list used here.
		EXPECT_FALSE(results->isGroupCompleted(3)) << c.name;
		EXPECT_FALSE(results->isGroupCompleted(-1)) << c.name;
		EXPECT_EQ(c.game, results->isGameCompleted()) << c.name;
	}
}

TEST(LevelResultsTest, ZeroScoreTakesFlowersOnlyUntilTheNextStart)
{
	Ref<StaticGameInfo> description = makeDescription({ 10, 10 }, 4, 2, 10);
	Ref<SaveGameData> saveGame = description->createSaveGame();
	Ref<DynamicGameData> results = new DynamicGameData(saveGame, description);
	// Setting a score marks the level's flowers as taken even when the score is 0, but a level
	// counts as completed only with a score above 0.
	results->setScore(11, 0);
	EXPECT_EQ(2, results->getTakenFlowers(11));
	EXPECT_EQ(2, results->getTotalTakenFlowers());
	EXPECT_EQ(0, results->getCompletedLevelCount());

	// Built from the same save game, where a stored 0 looks just like a level never played, so the
	// two flowers are no longer counted.
	Ref<DynamicGameData> restarted = new DynamicGameData(saveGame, description);
	EXPECT_EQ(0, restarted->getTotalTakenFlowers());
}

TEST(LevelResultsTest, MissingSaveGameIsReportedAndAnswersNothing)
{
	// The mode and the capture must both exist before the constructor runs, since the assertion
	// fails in there: the mode lets execution go on and the capture keeps the line.
	AssertTestMode mode("continue");
	LogCapture errors;
	Ref<DynamicGameData> results = new DynamicGameData(nullptr, makeDescription({ 10, 10 }));
	// A fatal check, because the next line reads the first entry. A find result of 0 means the
	// line begins with that text.
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(0u, errors.lines()[0].find(L"Assertion failed; \"saveGameData\""));
	EXPECT_EQ(nullptr, results->getSaveGameData());
	results->setScore(12, 5);
	results->setPixelatedBlocks(12, 5);
	EXPECT_EQ(0, results->getScore(12));
	EXPECT_EQ(0, results->getPixelatedBlocks(12));
	EXPECT_EQ(0, results->getTotalScore());
	EXPECT_EQ(0, results->getTotalPixelatedBlocks());
	EXPECT_EQ(0, results->getTotalTakenFlowers());
	EXPECT_EQ(0, results->getTakenFlowers(12));
	EXPECT_EQ(0, results->getCompletedLevelCount());
	EXPECT_FALSE(results->isGroupCompleted(1));
	EXPECT_FALSE(results->isGameCompleted());
}

}
