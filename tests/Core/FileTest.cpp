/*
 * Checks how DateTime turns calendar fields into an epoch, and how a File record answers queries,
 * is created from its registered type name and survives its binary form. The DateTime tests fix
 * the process's time zone with a TimeZone object, whose lifetime must cover the conversions. The
 * round trip writes a File into a byte vector, compares the end of it with bytes built
 * independently by littleEndian, and then reads a second File from the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Core/Io/DateTime.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/File.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/FileSystemTestSupport.h"

using namespace korvane;

namespace
{

// Byte i is the value shifted right by 8 * i and cut to eight bits, so the lowest byte comes
// first: littleEndian(0x0102, 2) gives 02 01. At most 8 bytes may be asked for, as a shift by 64
// is undefined.
std::vector<uint8_t> littleEndian(uint64_t value, int bytes)
{
	std::vector<uint8_t> out;
	for (int i = 0; i < bytes; ++i)
		out.push_back(uint8_t(value >> (8 * i)));
	return out;
}

}

TEST(DateTime, FieldsAreLocalTimeWithoutDaylightSaving)
{
	struct Case
	{
		// A POSIX TZ string, whose offset counts west of Greenwich: CET-1 is an hour ahead of UTC,
		// so its noon is 1277380800 - 3600 = 1277377200.
		const char* zone;
		uint64_t epoch;
	};
	// 2010-06-24 12:00:00 read as standard time of each zone, whatever the season says.
	const Case cases[] = {
		{ "UTC0", 1277380800u },
		{ "CET-1CEST,M3.5.0,M10.5.0/3", 1277377200u },
		{ "EST5EDT,M3.2.0,M11.1.0", 1277398800u },
	};
	for (const Case& c : cases)
	{
		test::TimeZone zone(c.zone);
		EXPECT_EQ(DateTime(2010, 6, 24, 12, 0, 0).getEpoch(), c.epoch) << c.zone;

		std::tm calendar{};
		// The record counts years from 1900 and months from 0, so 110 and 5 mean June 2010.
		calendar.tm_year = 110;
		calendar.tm_mon = 5;
		calendar.tm_mday = 24;
		calendar.tm_hour = 12;
		calendar.tm_isdst = 0;
		EXPECT_EQ(DateTime(calendar).getEpoch(), c.epoch) << c.zone;
	}
	EXPECT_EQ(DateTime().getEpoch(), 0u);
}

TEST(DateTime, CalendarRecordIsLeftAlone)
{
	test::TimeZone zone("UTC0");
	std::tm calendar{};
	calendar.tm_year = 100;
	calendar.tm_mon = 0;
	calendar.tm_mday = 32;
	// mktime normalises the record it is given, so converting the caller's own record would leave
	// day 1 and month 1 behind.
	const std::tm before = calendar;
	// Day 32 of January is the first of February.
	EXPECT_EQ(DateTime(calendar).getEpoch(), 949363200u);
	EXPECT_EQ(calendar.tm_mday, before.tm_mday);
	EXPECT_EQ(calendar.tm_mon, before.tm_mon);
}

TEST(File, RecordQueries)
{
	// Three different times, so that two swapped members would show.
	const File directory(Path(L"c:/Data"), 0, FileDirectory | FileReadOnly, DateTime(1), DateTime(2), DateTime(3));
	EXPECT_TRUE(directory.isDirectory());
	EXPECT_TRUE(directory.isReadOnly());
	EXPECT_EQ(directory.getPath().getPathName(), L"c:/Data");
	EXPECT_EQ(directory.getCreationTime(), DateTime(1));
	EXPECT_EQ(directory.getLastAccessTime(), DateTime(2));
	EXPECT_EQ(directory.getLastWriteTime(), DateTime(3));

	const File plain;
	EXPECT_FALSE(plain.isDirectory());
	EXPECT_FALSE(plain.isReadOnly());
	EXPECT_EQ(plain.getSize(), 0u);
	EXPECT_EQ(plain.getFlags(), 0u);
}

TEST(File, CreatedByName)
{
	const TypeInfo* type = TypeInfo::find(L"korvane.File");
	ASSERT_TRUE(type);
	EXPECT_EQ(type->getVersion(), 0);
	Ref<Object> object = type->createInstance();
	EXPECT_TRUE(checkedCast<File>(object.ptr()));
}

TEST(File, BinaryFormRoundTrip)
{
	// The size and the last epoch need more than 32 bits, so a member cut to 32 bits on the way
	// would not compare equal.
	Ref<File> file = new File(Path(L"c:/Data/Level 1/scene.xml"), (uint64_t(5) << 32) + 7, FileReadOnly | FileHidden,
		DateTime(1000000001), DateTime(1277380800), DateTime(uint64_t(1) << 40));

	std::vector<uint8_t> bytes;
	{
		Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
		BinarySerializer serializer(stream);
		ASSERT_TRUE(serializer.writeObject(file));
	}

	// The members end the form: size, flags and the three epochs, little-endian.
	std::vector<uint8_t> tail;
	for (auto part : { littleEndian(file->getSize(), 8), littleEndian(file->getFlags(), 4), littleEndian(1000000001, 8),
			 littleEndian(1277380800, 8), littleEndian(uint64_t(1) << 40, 8) })
		tail.insert(tail.end(), part.begin(), part.end());
	// The tail is 8 + 4 + 8 + 8 + 8 = 36 bytes; with fewer in the vector, the iterator below would
	// start before its beginning.
	ASSERT_GE(bytes.size(), tail.size());
	EXPECT_EQ(std::vector<uint8_t>(bytes.end() - tail.size(), bytes.end()), tail);

	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	Ref<File> read = checkedCast<File>(serializer.readObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getPath().getText(), file->getPath().getText());
	EXPECT_EQ(read->getSize(), file->getSize());
	EXPECT_EQ(read->getFlags(), file->getFlags());
	EXPECT_EQ(read->getCreationTime(), file->getCreationTime());
	EXPECT_EQ(read->getLastAccessTime(), file->getLastAccessTime());
	EXPECT_EQ(read->getLastWriteTime(), file->getLastWriteTime());
}
