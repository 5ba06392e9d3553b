/*
 * Checks what stored sound assets rely on: the type records of the decoders, buffers, resources
 * and grains, and the values grains hold when newly made or read from older XML. The first test
 * walks a table and compares each record with its row and with what a lookup by name finds. The
 * second makes grains directly, then passes an XML text through a memory stream to the
 * deserializer. A change to a listed name, base, version or default therefore needs a matching
 * change here.
 */
#include <gtest/gtest.h>
#include <string>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Rtti/TypeInfo.h"
#include "Sound/Decoders/FlacStreamDecoder.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"
#include "Sound/Decoders/OggStreamDecoder.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Sound/Grains/BankBuffer.h"
#include "Sound/Grains/BankResource.h"
#include "Sound/Grains/IGrain.h"
#include "Sound/Grains/MuteGrain.h"
#include "Sound/Grains/PlayGrain.h"
#include "Sound/Grains/RandomGrain.h"
#include "Sound/Grains/RepeatGrain.h"
#include "Sound/Grains/SequenceGrain.h"
#include "Sound/IStreamDecoder.h"
#include "Sound/Resources/ISoundResource.h"
#include "Sound/Resources/SoundFactory.h"
#include "Sound/Resources/StaticSoundBuffer.h"
#include "Sound/Resources/StaticSoundResource.h"
#include "Sound/Resources/StreamSoundBuffer.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

using namespace korvane;
using namespace korvane::sound;

// A row holds a record, its stored name, its direct base, its version and whether it has an
// instance factory. Records are held by reference, so the loop can compare their addresses.
TEST(SoundAssetTypeRecordTest, NamesBasesVersionsAndFactories)
{
	// Stored assets and stream resources name these types; the names and versions are a contract.
	const struct { const TypeInfo& type; const wchar_t* name; const TypeInfo& base; int32_t version; bool factory; } cases[] = {
		{ IStreamDecoder::getClassTypeInfo(), L"korvane.sound.IStreamDecoder", Object::getClassTypeInfo(), 0, false },
		{ WavStreamDecoder::getClassTypeInfo(), L"korvane.sound.WavStreamDecoder", IStreamDecoder::getClassTypeInfo(), 0, true },
		{ OggStreamDecoder::getClassTypeInfo(), L"korvane.sound.OggStreamDecoder", IStreamDecoder::getClassTypeInfo(), 0, true },
		{ Mp3StreamDecoder::getClassTypeInfo(), L"korvane.sound.Mp3StreamDecoder", IStreamDecoder::getClassTypeInfo(), 0, true },
		{ FlacStreamDecoder::getClassTypeInfo(), L"korvane.sound.FlacStreamDecoder", IStreamDecoder::getClassTypeInfo(), 0, true },
		{ StaticSoundBuffer::getClassTypeInfo(), L"korvane.sound.StaticSoundBuffer", ISoundBuffer::getClassTypeInfo(), 0, false },
		{ StreamSoundBuffer::getClassTypeInfo(), L"korvane.sound.StreamSoundBuffer", ISoundBuffer::getClassTypeInfo(), 0, false },
		{ ISoundResource::getClassTypeInfo(), L"korvane.sound.ISoundResource", ISerializable::getClassTypeInfo(), 0, false },
		{ StaticSoundResource::getClassTypeInfo(), L"korvane.sound.StaticSoundResource", ISoundResource::getClassTypeInfo(), 0, true },
		{ StreamSoundResource::getClassTypeInfo(), L"korvane.sound.StreamSoundResource", ISoundResource::getClassTypeInfo(), 0, true },
		{ SoundFactory::getClassTypeInfo(), L"korvane.sound.SoundFactory", resource::IResourceFactory::getClassTypeInfo(), 0, false },
		{ IGrain::getClassTypeInfo(), L"korvane.sound.IGrain", ISerializable::getClassTypeInfo(), 0, false },
		{ PlayGrain::getClassTypeInfo(), L"korvane.sound.PlayGrain", IGrain::getClassTypeInfo(), 2, true },
		{ RandomGrain::getClassTypeInfo(), L"korvane.sound.RandomGrain", IGrain::getClassTypeInfo(), 1, true },
		{ RepeatGrain::getClassTypeInfo(), L"korvane.sound.RepeatGrain", IGrain::getClassTypeInfo(), 0, true },
		{ SequenceGrain::getClassTypeInfo(), L"korvane.sound.SequenceGrain", IGrain::getClassTypeInfo(), 0, true },
		{ MuteGrain::getClassTypeInfo(), L"korvane.sound.MuteGrain", IGrain::getClassTypeInfo(), 0, true },
		{ BankResource::getClassTypeInfo(), L"korvane.sound.BankResource", ISoundResource::getClassTypeInfo(), 0, true },
		{ BankBuffer::getClassTypeInfo(), L"korvane.sound.BankBuffer", ISoundBuffer::getClassTypeInfo(), 0, false },
	};
	for (const auto& c : cases)
	{
		// Wrapped in a wstring so that the characters are compared; two plain wchar_t pointers
		// would be compared by address.
		EXPECT_EQ(std::wstring(c.type.getName()), c.name);
		// The direct base must be the listed record itself, so a class slipped in between
		// PlayGrain and IGrain, for example, fails here.
		EXPECT_EQ(c.type.getBase(), &c.base) << c.name;
		EXPECT_EQ(c.type.getVersion(), c.version) << c.name;
		EXPECT_EQ(c.type.getInstanceFactory() != nullptr, c.factory) << c.name;
		// The lookup by stored name must lead back to this same record, not just to one with equal
		// contents.
		EXPECT_EQ(TypeInfo::find(c.name), &c.type);
	}
}

TEST(SoundAssetTypeRecordTest, GrainDefaultsAndOlderPlayGrains)
{
	// Both ends of each range start out equal, gain at 0 and pitch at 1, so a new grain has no
	// spread in either.
	Ref<PlayGrain> play = new PlayGrain();
	EXPECT_EQ(play->getGainMin(), 0.0f);
	EXPECT_EQ(play->getGainMax(), 0.0f);
	EXPECT_EQ(play->getPitchMin(), 1.0f);
	EXPECT_EQ(play->getPitchMax(), 1.0f);
	EXPECT_EQ(play->getFilters().size(), 0u);
	// The temporary Ref holds the new grain until the end of the statement, long enough for the
	// getter to run on it.
	EXPECT_FALSE(Ref<RandomGrain>(new RandomGrain())->getHumanize());
	EXPECT_EQ(Ref<RepeatGrain>(new RepeatGrain())->getCount(), 1u);
	EXPECT_FALSE(Ref<RepeatGrain>(new RepeatGrain())->getGrain());
	EXPECT_EQ(Ref<MuteGrain>(new MuteGrain())->getDuration(), 0.0);

	// Version 1 stored one gain for both ends of the range and had no pitch.
	const std::string text =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.sound.PlayGrain\" version=\"1\">\n"
		"  <sound>{01234567-89AB-CDEF-0123-456789ABCDEF}</sound>\n"
		"  <filters/>\n"
		"  <gain>-0.25</gain>\n"
		"</object>\n";
	// The stream is given a pointer to this vector, so the vector is declared first and outlives
	// it.
	std::vector<uint8_t> bytes(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, true, false);
	Ref<ISerializable> read = xml::XmlDeserializer(stream).readObject();
	Ref<PlayGrain> old = checkedCast<PlayGrain>(read);
	ASSERT_TRUE(old);
	// The single stored gain must fill both ends. The value -0.25 has an exact float form, so it
	// can be compared for equality after the trip through text.
	EXPECT_EQ(old->getGainMin(), -0.25f);
	EXPECT_EQ(old->getGainMax(), -0.25f);
	// The text has no pitch element, so these must match the values of a new grain.
	EXPECT_EQ(old->getPitchMin(), 1.0f);
	EXPECT_EQ(old->getPitchMax(), 1.0f);
	// The sound is held as a reference by GUID: it can be read back although nothing here binds it
	// to a resource.
	EXPECT_EQ(old->getSound().getGuid(), Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
}
