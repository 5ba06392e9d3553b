/*
 * Checks InflateStream's type record: name, base class, version 0 and no factory for making
 * instances.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Compress/InflateStream.h"

using namespace korvane;

TEST(TypeRecordTest, EveryCompressClass)
{
	test::expectTypeRecords({
		{ compress::InflateStream::getClassTypeInfo(), L"korvane.compress.InflateStream", &IStream::getClassTypeInfo(), 0, false },
	});
}
