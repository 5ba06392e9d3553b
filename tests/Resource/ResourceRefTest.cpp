/*
 * Tests how a ResourceRef moves between its GUID, the shared handle a bind gives it and the object
 * it took at its last validation. The fixture joins a manager to two cacheable factories whose
 * products carry a serial, so the number tells whether an object was kept or made anew. The later
 * tests serialize references as members, compare the bytes with those of a plain GUID member and
 * read them back into references that may already be bound.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Resource/Member.h"
#include "Resource/ResourceHandle.h"
#include "Resource/ResourceManager.h"
#include "Resource/ResourceRef.h"
#include "ResourceTestSupport.h"

using namespace korvane;
using namespace korvane::test;
using resource::ResourceManager;
using resource::ResourceRef;

// Sound members name the asset class their resources are made from.
template <>
struct korvane::resource::AssetType<SoundResource>
{
	static const TypeInfo& getTypeInfo() { return SoundAsset::getClassTypeInfo(); }
};

namespace
{

using Bytes = std::vector<uint8_t>;

// Gives 0 for an empty reference, which cannot be mistaken for a default factory product because
// those are numbered from 1.
int32_t serialOf(const ResourceRef<TextureResource>& reference)
{
	Ref<TextureResource> texture = reference.get();
	return texture ? texture->serial : 0;
}

class ResourceRefTest : public ::testing::Test
{
protected:
	// The default member initializers below run before this body, so the manager and both
	// factories already exist here.
	ResourceRefTest()
	{
		manager->addFactory(textures);
		manager->addFactory(sounds);
	}

	Ref<ResourceManager> manager = new ResourceManager();
	Ref<TestFactory> textures = new TestFactory({ &TextureResource::getClassTypeInfo() }, true);
	Ref<TestFactory> sounds = new TestFactory({ &SoundResource::getClassTypeInfo() }, true);
};

// A binary serializer that notes the type limit of each GUID member passed to it.
class LimitRecorder : public BinarySerializer
{
public:
	using BinarySerializer::BinarySerializer;
	using BinarySerializer::operator>>;

	bool operator>>(const Member<Guid>& m) override
	{
		limits.push_back(m.getType());
		// The base class still handles the GUID, so the stream gets its normal content while the
		// limits are gathered.
		return BinarySerializer::operator>>(m);
	}

	std::vector<const TypeInfo*> limits;
};

// Runs pass on a serializer that writes into bytes and returns them. A failed pass is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
template <typename Pass>
Bytes written(Pass pass)
{
	Bytes bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	EXPECT_TRUE(pass(serializer));
	return bytes;
}

// True only if pass succeeds and also uses up the whole buffer, so a member that reads too few
// bytes is caught as well.
template <typename Pass>
bool readBack(Bytes bytes, Pass pass)
{
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	return pass(serializer) && stream->available() == 0;
}

TEST_F(ResourceRefTest, StartsUnboundAndEmpty)
{
	ResourceRef<TextureResource> unset;
	EXPECT_FALSE(unset.getGuid().isValid());
	EXPECT_TRUE(unset.getGuid().isNull());
	EXPECT_FALSE(unset.validate());
	EXPECT_EQ(unset.get(), nullptr);

	ResourceRef<TextureResource> pointed(makeGuid(1));
	EXPECT_EQ(pointed.getGuid(), makeGuid(1));
	EXPECT_TRUE(pointed.getGuid().isValid());
	// A GUID alone gives no object: until something binds the reference, no factory is asked.
	EXPECT_FALSE(pointed.validate());
	EXPECT_EQ(textures->callCount(), 0);
}

TEST_F(ResourceRefTest, BindingGivesTheObjectOfTheProductType)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	EXPECT_TRUE(manager->bind(reference));
	EXPECT_TRUE(reference.validate());
	EXPECT_EQ(serialOf(reference), 1);
	ASSERT_EQ(textures->callCount(), 1);
	EXPECT_EQ(textures->calls()[0].productType, &TextureResource::getClassTypeInfo());

	// The factory is cacheable, so a second bind of the same GUID and type has to lead to the same
	// object.
	Ref<resource::IResourceHandle> handle = manager->bindHandle<TextureResource>(makeGuid(1));
	EXPECT_EQ(handle->get(), reference.get().ptr());
}

TEST_F(ResourceRefTest, BindingAZeroGuidSucceedsButDoesNotValidate)
{
	ResourceRef<TextureResource> reference;
	// Having nothing to load counts as success here, so only validate() tells whether there is an
	// object.
	EXPECT_TRUE(manager->bind(reference));
	EXPECT_FALSE(reference.validate());
	EXPECT_EQ(reference.get(), nullptr);
	EXPECT_EQ(textures->callCount(), 0);
}

TEST_F(ResourceRefTest, CopiesShareTheHandleAndSeeAReloadAtTheirNextValidation)
{
	ResourceRef<TextureResource> original(makeGuid(1));
	manager->bind(original);
	ResourceRef<TextureResource> copy = original;
	ResourceRef<TextureResource> assigned;
	assigned = original;
	// Self-assignment must not drop the handle or the object; the checks below still expect serial
	// 1.
	assigned = assigned;
	EXPECT_EQ(serialOf(copy), 1);
	EXPECT_EQ(serialOf(assigned), 1);

	// This is the second create call, so the shared handle now leads to serial 2.
	manager->reload(makeGuid(1), true);
	// Until validated each keeps the object it had.
	EXPECT_EQ(serialOf(copy), 1);
	for (ResourceRef<TextureResource>* reference : { &original, &copy, &assigned })
	{
		EXPECT_TRUE(reference->validate());
		EXPECT_EQ(serialOf(*reference), 2);
	}
}

TEST_F(ResourceRefTest, FlushShowsUntilTheSameHandleIsFilledAgain)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	manager->bind(reference);

	manager->flush();
	EXPECT_FALSE(reference.validate());
	EXPECT_EQ(reference.get(), nullptr);

	// Anybody's bind of the GUID refills the shared handle; the reference sees it unbound again.
	manager->bindHandle<TextureResource>(makeGuid(1));
	EXPECT_TRUE(reference.validate());
	EXPECT_EQ(serialOf(reference), 2);

	manager->flush(makeGuid(1));
	EXPECT_FALSE(reference.validate());
	manager->reload(makeGuid(1), false);
	EXPECT_TRUE(reference.validate());
	// Three objects were made for this GUID: 1 by the first bind, 2 by the bind after the full
	// flush and 3 by the reload after the single flush.
	EXPECT_EQ(serialOf(reference), 3);
}

TEST_F(ResourceRefTest, AssigningTheHeldGuidChangesNothing)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	manager->bind(reference);
	// The handle survives this assignment, which is why the reload below still reaches the
	// reference as serial 2.
	reference = makeGuid(1);
	EXPECT_EQ(serialOf(reference), 1);
	manager->reload(makeGuid(1), true);
	EXPECT_TRUE(reference.validate());
	EXPECT_EQ(serialOf(reference), 2);

	// Equal bytes keep even the valid flag.
	ResourceRef<TextureResource> unset;
	unset = Guid(std::wstring(L"{00000000-0000-0000-0000-000000000000}"));
	EXPECT_FALSE(unset.getGuid().isValid());
}

TEST_F(ResourceRefTest, RepointingDropsTheHandleAndTheOldObject)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	manager->bind(reference);
	ASSERT_EQ(serialOf(reference), 1);

	reference = makeGuid(2);
	EXPECT_EQ(reference.getGuid(), makeGuid(2));
	EXPECT_EQ(reference.get(), nullptr);
	EXPECT_FALSE(reference.validate());

	// The old handle is no longer followed.
	manager->reload(makeGuid(1), true);
	EXPECT_FALSE(reference.validate());

	EXPECT_TRUE(manager->bind(reference));
	EXPECT_TRUE(reference.validate());
	// The create calls are the bind of GUID 1, its reload and the bind of GUID 2, so index 2 is
	// the last one and its product has serial 3.
	ASSERT_EQ(textures->callCount(), 3);
	EXPECT_EQ(textures->calls()[2].guid, makeGuid(2));
	EXPECT_EQ(serialOf(reference), 3);
}

TEST_F(ResourceRefTest, HandleOfAnotherClassDoesNotValidate)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	// The GUID is the same in both binds and only the product type differs. A sound is no texture,
	// so setHandle() answers false and the reference stays empty.
	EXPECT_FALSE(reference.setHandle(manager->bindHandle<SoundResource>(makeGuid(1))));
	EXPECT_EQ(reference.get(), nullptr);
	EXPECT_TRUE(reference.setHandle(manager->bindHandle<TextureResource>(makeGuid(1))));
}

TEST_F(ResourceRefTest, MemberIsStoredExactlyAsAGuidMember)
{
	Guid guid = makeGuid(1);
	ResourceRef<TextureResource> reference(guid);
	// These bytes are the yardstick: data written as a plain GUID member must be readable as a
	// reference, and the other way round.
	const Bytes expected = written([&](ISerializer& s) { return s >> Member<Guid>(L"texture", guid); });
	EXPECT_EQ(written([&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", reference); }), expected);

	Guid unset;
	ResourceRef<TextureResource> empty;
	EXPECT_EQ(written([&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", empty); }),
		written([&](ISerializer& s) { return s >> Member<Guid>(L"texture", unset); }));

	ResourceRef<TextureResource> target;
	EXPECT_TRUE(readBack(expected, [&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", target); }));
	EXPECT_EQ(target.getGuid(), guid);
	EXPECT_TRUE(target.getGuid().isValid());

	// Truncated data fails.
	EXPECT_FALSE(readBack(Bytes(expected.begin(), expected.begin() + 5),
		[&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", target); }));
}

TEST_F(ResourceRefTest, MemberNamesTheAssetTypeAsItsLimit)
{
	ResourceRef<TextureResource> texture(makeGuid(1));
	ResourceRef<SoundResource> sound(makeGuid(2));
	Bytes bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	LimitRecorder serializer(stream);
	EXPECT_TRUE(serializer >> resource::Member<TextureResource>(L"texture", texture));
	EXPECT_TRUE(serializer >> resource::Member<SoundResource>(L"sound", sound));
	// TextureResource has no AssetType specialization here, so its limit is the product type
	// itself, while sounds get SoundAsset from the one above.
	EXPECT_EQ(serializer.limits, (std::vector<const TypeInfo*>{ &TextureResource::getClassTypeInfo(), &SoundAsset::getClassTypeInfo() }));
}

TEST_F(ResourceRefTest, ReadingKeepsTheBindingOnlyForTheSameGuid)
{
	ResourceRef<TextureResource> reference(makeGuid(1));
	manager->bind(reference);
	Guid same = makeGuid(1);
	Guid other = makeGuid(2);
	const Bytes sameBytes = written([&](ISerializer& s) { return s >> Member<Guid>(L"texture", same); });
	const Bytes otherBytes = written([&](ISerializer& s) { return s >> Member<Guid>(L"texture", other); });

	// Reading the GUID already held acts like assigning it: the handle stays, and the reload below
	// arrives as serial 2.
	EXPECT_TRUE(readBack(sameBytes, [&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", reference); }));
	manager->reload(makeGuid(1), true);
	EXPECT_TRUE(reference.validate());
	EXPECT_EQ(serialOf(reference), 2);

	// Another GUID drops the handle, and since nothing binds the reference again it cannot
	// validate.
	EXPECT_TRUE(readBack(otherBytes, [&](ISerializer& s) { return s >> resource::Member<TextureResource>(L"texture", reference); }));
	EXPECT_EQ(reference.getGuid(), other);
	EXPECT_FALSE(reference.validate());
}

}
