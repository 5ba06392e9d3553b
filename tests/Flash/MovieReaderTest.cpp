/*
 * Builds small SWF files in memory, reads them with readMovie and checks the resulting movie, or
 * the refusal, together with the log lines written on the way. movieOf supplies a closing
 * ShowFrame around the given tags, while tests that fill Movie::tags themselves decide where
 * frames end. Several tests put a label tag after a damaged or skipped one: the label turns up in
 * frame 0 only if the reader found the next tag boundary. A LogCapture must be in scope before the
 * read whose lines it checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include "Common/LogCapture.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashSprite.h"
#include "SwfTestSupport.h"
#include "SwfTimelineWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

bool hasLine(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Bytes rectangleShape(uint16_t id, Color color)
{
	// The qualified name is needed: inside the unnamed namespace, plain lookup would stop at this
	// two-parameter function and not see the one with six.
	return korvane::flash::test::rectangleShape(id, 0, 0, 200, 100, color);
}

}

TEST(MovieReaderTest, HeaderGivesBoundsAndIntegerFrameRate)
{
	Movie movie = movieOf({});
	movie.width = 12000;
	movie.height = 9000;
	// The rate is 8.8 fixed point and the fraction is cut off, not rounded: 0x1E80 is 30.5 and
	// gives 30, 0x0080 is 0.5 and gives 0.
	for (auto [rate, expected] : { std::pair<uint16_t, uint16_t>{ 0x1E80, 30 }, { 0x0080, 0 }, { 0x0C00, 12 } })
	{
		movie.frameRate = rate;
		Ref<FlashMovie> read = readMovie(movie);
		ASSERT_TRUE(read);
		EXPECT_EQ(read->getMovieClip()->getFrameRate(), expected);
		EXPECT_EQ(read->getMovieClip()->getId(), 0);
		// The bounds come back in the file's own units, with no scaling.
		EXPECT_EQ(read->getFrameBounds(), (SwfRect{ 0.0f, 0.0f, 12000.0f, 9000.0f }));
	}
}

TEST(MovieReaderTest, BadSignatureAndVersionAreRefused)
{
	Bytes fwt = file(movieOf({}));
	fwt[2] = 'T';
	{
		// Each case has its own capture in its own block, so the exact comparison does not see
		// lines from the case before.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readMovie(fwt));
		EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Unknown signature; invalid SWF", L"Unable to read SWF movie; invalid header" }));
	}
	{
		korvane::test::LogCapture errors;
		// Version 10 is the highest accepted, and it must pass without an error line; 11 is the
		// first refused.
		EXPECT_TRUE(readMovie(movieOf({}, 10)));
		EXPECT_TRUE(errors.lines().empty());
	}
	{
		korvane::test::LogCapture errors;
		EXPECT_FALSE(readMovie(movieOf({}, 11)));
		EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Unsupported version (11)", L"Unable to read SWF movie; invalid header" }));
	}
}

TEST(MovieReaderTest, CompressedMovieReadsLikeThePlainOne)
{
	Movie movie = movieOf({ rectangleShape(1, { 10, 20, 30, 255 }), placeObject1(1, 1), tag(43, { 'a', 0 }) });
	// movieOf has already closed frame 0, so this ShowFrame makes the second of the two frames
	// expected below.
	movie.tags.push_back(tag(1, {}));
	Ref<FlashMovie> plain = readMovie(movie);
	movie.compressed = true;
	Bytes packed = file(movie);
	// Proves that the file really was written in compressed form; otherwise the comparison would
	// be between two plain files.
	ASSERT_EQ(packed[0], 'C');
	Ref<FlashMovie> compressed = readMovie(packed);
	ASSERT_TRUE(plain && compressed);

	EXPECT_EQ(plain->getFrameBounds(), compressed->getFrameBounds());
	ASSERT_EQ(compressed->getMovieClip()->getFrameCount(), 2u);
	for (uint32_t i = 0; i < 2; ++i)
	{
		FlashFrame* a = plain->getMovieClip()->getFrame(i);
		FlashFrame* b = compressed->getMovieClip()->getFrame(i);
		EXPECT_EQ(a->getLabel(), b->getLabel());
		ASSERT_EQ(a->getPlaceObjects().size(), b->getPlaceObjects().size());
		// With equal sizes, finding each depth of one map in the other shows that both hold the
		// same depths; at() throws if one is missing.
		for (const auto& [depth, place] : a->getPlaceObjects())
		{
			const FlashFrame::PlaceObject& other = b->getPlaceObjects().at(depth);
			EXPECT_EQ(place.flags, other.flags);
			EXPECT_EQ(place.characterId, other.characterId);
			EXPECT_EQ(place.matrix, other.matrix);
		}
	}
	FlashShape* a = checkedCast<FlashShape>(plain->getCharacter(1));
	FlashShape* b = checkedCast<FlashShape>(compressed->getCharacter(1));
	ASSERT_TRUE(a && b);
	EXPECT_EQ(a->getShapeBounds(), b->getShapeBounds());
	ASSERT_EQ(b->getPaths().size(), 1u);
	ASSERT_EQ(b->getPaths()[0].getSubPaths().size(), 1u);
	EXPECT_EQ(b->getPaths()[0].getSubPaths()[0].segments.size(), 4u);
	EXPECT_EQ(b->getFillStyles()[0].getColorRecords()[0].color, (SwfColor{ 10, 20, 30, 255 }));
}

TEST(MovieReaderTest, TagsAfterTheLastShowFrameAreDropped)
{
	Movie movie;
	// The second placement has no ShowFrame after it, so no frame takes it up.
	movie.tags = { placeObject1(1, 1), tag(1, {}), placeObject1(2, 2) };
	Ref<FlashMovie> read = readMovie(movie);
	ASSERT_TRUE(read);
	ASSERT_EQ(read->getMovieClip()->getFrameCount(), 1u);
	EXPECT_EQ(read->getMovieClip()->getFrame(0)->getPlaceObjects().count(1), 1u);
	EXPECT_EQ(read->getMovieClip()->getFrame(0)->getPlaceObjects().count(2), 0u);
}

// Mended: the player applies frame 0 of every sprite, so one without frames gets an empty one.
TEST(MovieReaderTest, MovieWithoutShowFrameGetsOneEmptyFrame)
{
	Movie movie;
	movie.tags = { placeObject1(1, 1) };
	Ref<FlashMovie> read = readMovie(movie);
	ASSERT_TRUE(read);
	ASSERT_EQ(read->getMovieClip()->getFrameCount(), 1u);
	EXPECT_TRUE(read->getMovieClip()->getFrame(0)->getPlaceObjects().empty());
}

TEST(MovieReaderTest, TagWithoutReaderIsSkippedWithADebugLine)
{
	korvane::test::LogCapture debug(log::debug);
	// The label follows the five-byte body of tag 60, so it is read only if the whole body is
	// stepped over by its length.
	Ref<FlashMovie> read = readMovie(movieOf({ tag(60, { 1, 2, 3, 4, 5 }), tag(43, { 'x', 0 }) }));
	ASSERT_TRUE(read);
	EXPECT_TRUE(hasLine(debug.lines(), L"No reader for tag 60"));
	EXPECT_EQ(read->getMovieClip()->getFrame(0)->getLabel(), L"x");
}

TEST(MovieReaderTest, BytesLeftInATagAreSkippedAndTheNextTagIsFound)
{
	// RemoveObject2 reads 2 bytes of a 5-byte body.
	korvane::test::LogCapture debug(log::debug);
	// The bytes 7, 0 are depth 7, low byte first. The three 9s remain, and would be taken for a
	// tag header if reading went on from there.
	Ref<FlashMovie> read = readMovie(movieOf({ tag(28, { 7, 0, 9, 9, 9 }), tag(43, { 'y', 0 }) }));
	ASSERT_TRUE(read);
	EXPECT_TRUE(hasLine(debug.lines(), L"Read too few bytes (3 left) in tag 28"));
	FlashFrame* frame = read->getMovieClip()->getFrame(0);
	EXPECT_EQ(frame->getLabel(), L"y");
	EXPECT_EQ(frame->getRemoveObjects().count(7), 1u);
}

TEST(MovieReaderTest, ReaderRunningPastItsTagSeeksBack)
{
	// RemoveObject (version 1) reads 4 bytes of a 2-byte body.
	korvane::test::LogCapture errors;
	// The two extra bytes are the header of the label tag. Unless the reader goes back to the end
	// of tag 5, the label is lost; the overrun is logged but does not fail the movie.
	Ref<FlashMovie> read = readMovie(movieOf({ tag(5, { 1, 0 }), tag(43, { 'z', 0 }) }));
	ASSERT_TRUE(read);
	EXPECT_TRUE(hasLine(errors.lines(), L"Malformed SWF; read too many bytes (2) in tag 5"));
	EXPECT_EQ(read->getMovieClip()->getFrame(0)->getLabel(), L"z");
}

TEST(MovieReaderTest, UnsupportedTagIsReportedOncePerReaderObject)
{
	SwfBits sprite;
	sprite.u16(5);
	sprite.u16(1);
	sprite.bytes(tag(14, { 1 }));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(0, {}));
	const Movie movie = movieOf({ tag(14, { 1, 2 }), tag(14, { 3 }), tag(39, sprite.data()) });
	for (int pass = 0; pass < 2; ++pass)
	{
		korvane::test::LogCapture debug(log::debug);
		ASSERT_TRUE(readMovie(movie));
		const std::vector<std::wstring> lines = debug.lines();
		// Of the three tags 14, two stand in the main movie and one in the sprite. Each of the two
		// readers reports its first, giving 2 lines; the second pass gives 2 again, so the memory
		// of what was reported ends with the read.
		EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Tag 14 unsupported"), 2);
	}
}

TEST(MovieReaderTest, SpriteTableRefusesDefinitionsWithAWarning)
{
	SwfBits sprite;
	sprite.u16(5);
	sprite.u16(3);
	sprite.bytes(tag(59, { 5, 0, 0 }));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(0, {}));
	korvane::test::LogCapture warnings(log::warning);
	Ref<FlashMovie> read = readMovie(movieOf({ tag(39, sprite.data()) }));
	ASSERT_TRUE(read);
	EXPECT_TRUE(hasLine(warnings.lines(), L"Invalid sprite tag 59"));
	FlashSprite* defined = checkedCast<FlashSprite>(read->getCharacter(5));
	ASSERT_TRUE(defined);
	// The count comes from the two ShowFrame tags, not from the 3 in the sprite's header.
	EXPECT_EQ(defined->getFrameCount(), 2u);
	EXPECT_EQ(defined->getFrameRate(), 3);
	// The refused tag must leave no trace in the main clip either.
	EXPECT_TRUE(read->getMovieClip()->getInitActionScripts().empty());
}

// A sprite of 119 tags that no sprite may hold writes its warning once while the movie is read,
// then how many lines it held back.
TEST(MovieReaderTest, RepeatedReadingWarningsAreWrittenOnce)
{
	SwfBits sprite;
	sprite.u16(5);
	sprite.u16(1);
	for (int32_t i = 0; i < 119; ++i)
		sprite.bytes(tag(59, { 5, 0, 0 }));
	sprite.bytes(tag(1, {}));
	sprite.bytes(tag(0, {}));
	korvane::test::LogCapture warnings(log::warning);
	Ref<FlashMovie> read = readMovie(movieOf({ tag(39, sprite.data()) }));
	ASSERT_TRUE(read);
	// The first of the 119 warnings is written and 118 are held back. The exact comparison also
	// fails if any other warning appears.
	EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Invalid sprite tag 59", L"Warnings of this movie repeated; 118 lines not written" }));
	EXPECT_TRUE(read->getCharacter(5));
}

TEST(MovieReaderTest, FailingTagDropsTheMovie)
{
	// A fill style of type 0x77 cannot be read.
	SwfBits shape;
	shape.u16(1);
	rect(shape, 0, 10, 0, 10);
	shape.u8(1);
	shape.u8(0x77);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(readMovie(movieOf({ tag(2, shape.data()) })));
	// 0x77 is 119. The fill style's own error comes first, then the one naming the tag that held
	// it.
	EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Invalid fill type (119)", L"Unable to read SWF; error when reading tag 2" }));
}

TEST(MovieReaderTest, LongTagHeaderAndShortFormReadAlike)
{
	// The two-byte body would fit the short form; the last argument asks for the long header
	// instead.
	Ref<FlashMovie> read = readMovie(movieOf({ tag(43, { 'l', 0 }, true) }));
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getMovieClip()->getFrame(0)->getLabel(), L"l");
}

// Mended: lengths from the file never move the reader backwards or past the data.
TEST(MovieReaderTest, TagLengthBeyondTheDataEndsReading)
{
	// As signed 32-bit numbers the first two lengths are negative, the second being -1; 1000 is
	// positive but larger than what is left of the file.
	for (uint32_t length : { 0x80000000u, 0xFFFFFFFFu, 1000u })
	{
		Movie movie;
		movie.tags = { tag(43, { 'a', 0 }), tag(1, {}) };
		Bytes bytes = file(movie);
		// A long header claiming the length, then a few bytes.
		SwfBits bad;
		// A tag header holds the code above its low six bits and the length in them; 0x3F there
		// means that a 32-bit length follows.
		bad.u16((43 << 6) | 0x3F);
		bad.u32(length);
		bad.bytes({ 'b', 0 });
		// Goes in before the two-byte end tag, so the first label and its ShowFrame stay intact
		// ahead of it.
		bytes.insert(bytes.end() - 2, bad.data().begin(), bad.data().end());
		korvane::test::LogCapture errors;
		Ref<FlashMovie> read = readMovie(bytes);
		// The bad length ends reading with one error, but the frame already completed is kept and
		// the movie is returned.
		ASSERT_TRUE(read) << length;
		EXPECT_EQ(read->getMovieClip()->getFrameCount(), 1u);
		EXPECT_EQ(errors.lines().size(), 1u);
	}
}

TEST(MovieReaderTest, DataEndingInsideATagFailsIt)
{
	// The shape's records are cut short and the file ends with them: the reader meets the end.
	Bytes shape = rectangleShape(1, { 1, 2, 3, 255 });
	shape.resize(shape.size() - 3);
	// Writes the shortened body length into the header, leaving out the two header bytes. The mask
	// keeps the top two bits, which belong to the tag code: 2 << 6 is 0x80. The length now agrees
	// with the data, so the failure comes from the shape's reader and not from the length check.
	shape[0] = uint8_t((shape[0] & 0xC0) | (shape.size() - 2));
	Movie movie;
	movie.tags = { shape };
	Bytes bytes = file(movie);
	// Removes the end tag, whose two bytes would otherwise follow the cut records.
	bytes.resize(bytes.size() - 2);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(readMovie(bytes));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to read SWF; error when reading tag 2" });
}
