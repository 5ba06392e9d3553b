/*
 * Compares the run-time type records of the stream, encoding, output, file, serialization,
 * settings, thread, timer and process classes with a table written out by hand. A row pairs the
 * record a class reports with the full name and the base record expected of it, plus a number and
 * a flag. The test has no logic of its own: it fetches the shared base records, builds the table
 * from them and passes it to a common helper in one call. A class that is renamed or moved to
 * another base has to be changed here as well.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Core/Io/BitReader.h"
#include "Core/Io/BitWriter.h"
#include "Core/Io/BufferedStream.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/File.h"
#include "Core/Io/FileOutputStream.h"
#include "Core/Io/IEncoding.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/NativeStream.h"
#include "Core/Io/OutputStream.h"
#include "Core/Io/Path.h"
#include "Core/Io/Reader.h"
#include "Core/Io/StreamStream.h"
#include "Core/Io/StringOutputStream.h"
#include "Core/Io/Utf16Encoding.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Io/Writer.h"
#include "Core/Math/TransformPath.h"
#include "Core/Serialization/DeepClone.h"
#include "Core/Serialization/DeepHash.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Settings/IPropertyValue.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyColor.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyGroup.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/PropertyStringArray.h"
#include "Core/Settings/Settings.h"
#include "Core/System/IProcess.h"
#include "Core/System/ProcessWin32.h"
#include "Core/Thread/ThreadLocal.h"
#include "Core/Timer/Timer.h"

using namespace korvane;

// The names are literals and are not derived from the classes, so a rename in the code cannot
// silently change what is expected of it.
TEST(TypeRecordTest, EveryFoundationClass)
{
	// Bases that several rows share are fetched once, as pointers to the records themselves, so a
	// row identifies its parent by address and not by name. Object and ISerializable serve only as
	// parents here, while the other four also have a row of their own.
	const TypeInfo* object = &Object::getClassTypeInfo();
	const TypeInfo* stream = &IStream::getClassTypeInfo();
	const TypeInfo* encoding = &IEncoding::getClassTypeInfo();
	const TypeInfo* output = &OutputStream::getClassTypeInfo();
	const TypeInfo* serializable = &ISerializable::getClassTypeInfo();
	const TypeInfo* property = &IPropertyValue::getClassTypeInfo();
	// The third column takes the direct base only: PropertyColor gives IPropertyValue, whose own
	// row then gives ISerializable. The flag is true for File, TransformPath and the concrete
	// property classes, but false for IPropertyValue itself. ProcessWin32 writes its base in place
	// because no other row shares it.
	test::expectTypeRecords({
		{ IStream::getClassTypeInfo(), L"korvane.IStream", object, 0, false },
		{ MemoryStream::getClassTypeInfo(), L"korvane.MemoryStream", stream, 0, false },
		{ DynamicMemoryStream::getClassTypeInfo(), L"korvane.DynamicMemoryStream", stream, 0, false },
		{ NativeStream::getClassTypeInfo(), L"korvane.NativeStream", stream, 0, false },
		{ BufferedStream::getClassTypeInfo(), L"korvane.BufferedStream", stream, 0, false },
		{ StreamStream::getClassTypeInfo(), L"korvane.StreamStream", stream, 0, false },
		{ Reader::getClassTypeInfo(), L"korvane.Reader", object, 0, false },
		{ BitReader::getClassTypeInfo(), L"korvane.BitReader", object, 0, false },
		{ Writer::getClassTypeInfo(), L"korvane.Writer", object, 0, false },
		{ BitWriter::getClassTypeInfo(), L"korvane.BitWriter", object, 0, false },
		{ IEncoding::getClassTypeInfo(), L"korvane.IEncoding", object, 0, false },
		{ Utf8Encoding::getClassTypeInfo(), L"korvane.Utf8Encoding", encoding, 0, false },
		{ Utf16Encoding::getClassTypeInfo(), L"korvane.Utf16Encoding", encoding, 0, false },
		{ OutputStream::getClassTypeInfo(), L"korvane.OutputStream", object, 0, false },
		{ StringOutputStream::getClassTypeInfo(), L"korvane.StringOutputStream", output, 0, false },
		{ FileOutputStream::getClassTypeInfo(), L"korvane.FileOutputStream", output, 0, false },
		{ Path::getClassTypeInfo(), L"korvane.Path", object, 0, false },
		{ File::getClassTypeInfo(), L"korvane.File", serializable, 0, true },
		{ DeepClone::getClassTypeInfo(), L"korvane.DeepClone", object, 0, false },
		{ DeepHash::getClassTypeInfo(), L"korvane.DeepHash", object, 0, false },
		{ TransformPath::getClassTypeInfo(), L"korvane.TransformPath", serializable, 0, true },
		{ Settings::getClassTypeInfo(), L"korvane.Settings", object, 0, false },
		{ IPropertyValue::getClassTypeInfo(), L"korvane.IPropertyValue", serializable, 0, false },
		{ PropertyBoolean::getClassTypeInfo(), L"korvane.PropertyBoolean", property, 0, true },
		{ PropertyInteger::getClassTypeInfo(), L"korvane.PropertyInteger", property, 0, true },
		{ PropertyFloat::getClassTypeInfo(), L"korvane.PropertyFloat", property, 0, true },
		{ PropertyString::getClassTypeInfo(), L"korvane.PropertyString", property, 0, true },
		{ PropertyStringArray::getClassTypeInfo(), L"korvane.PropertyStringArray", property, 0, true },
		{ PropertyColor::getClassTypeInfo(), L"korvane.PropertyColor", property, 0, true },
		{ PropertyGroup::getClassTypeInfo(), L"korvane.PropertyGroup", property, 0, true },
		{ ThreadLocal::getClassTypeInfo(), L"korvane.ThreadLocal", object, 0, false },
		{ Timer::getClassTypeInfo(), L"korvane.Timer", object, 0, false },
		{ IProcess::getClassTypeInfo(), L"korvane.IProcess", object, 0, false },
		{ ProcessWin32::getClassTypeInfo(), L"korvane.ProcessWin32", &IProcess::getClassTypeInfo(), 0, false },
	});
}
