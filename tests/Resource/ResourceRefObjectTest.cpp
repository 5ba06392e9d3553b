/*
 * Checks a ResourceRef made directly from an object instead of a GUID. It holds a counted
 * reference to that object and validates without any manager, until a GUID is assigned. From then
 * on it acts like any GUID reference, which has to be bound before it validates.
 */
#include <gtest/gtest.h>
#include "Resource/ResourceManager.h"
#include "Resource/ResourceRef.h"
#include "ResourceTestSupport.h"

using namespace korvane;
using namespace korvane::test;
using resource::ResourceRef;

namespace
{

TEST(ResourceRefObjectTest, HoldsTheObjectWithoutGuidOrHandle)
{
	Ref<TextureResource> texture = new TextureResource(5);
	const int32_t before = texture->getReferenceCount();
	{
		ResourceRef<TextureResource> reference(texture.ptr());
		EXPECT_EQ(texture->getReferenceCount(), before + 1);
		EXPECT_FALSE(reference.getGuid().isValid());
		// No handle to ask, so validation keeps the object it was made from.
		EXPECT_TRUE(reference.validate());
		EXPECT_EQ(reference.get().ptr(), texture.ptr());

		ResourceRef<TextureResource> copy = reference;
		EXPECT_EQ(texture->getReferenceCount(), before + 2);
		EXPECT_EQ(copy.get().ptr(), texture.ptr());
	}
	EXPECT_EQ(texture->getReferenceCount(), before);
}

TEST(ResourceRefObjectTest, NullObjectHoldsNothing)
{
	ResourceRef<TextureResource> reference(static_cast<TextureResource*>(nullptr));
	EXPECT_FALSE(reference.validate());
	EXPECT_EQ(reference.get(), nullptr);
}

TEST(ResourceRefObjectTest, AssigningAGuidDropsTheObject)
{
	Ref<TextureResource> texture = new TextureResource(5);
	ResourceRef<TextureResource> reference(texture.ptr());
	// The new GUID differs from the invalid one held so far, so the object is let go and, with
	// nothing bound, validation fails.
	reference = makeGuid(3);
	EXPECT_EQ(reference.getGuid(), makeGuid(3));
	EXPECT_FALSE(reference.validate());

	Ref<resource::ResourceManager> manager = new resource::ResourceManager();
	Ref<TestFactory> factory = new TestFactory({ &TextureResource::getClassTypeInfo() }, true);
	manager->addFactory(factory);
	EXPECT_TRUE(manager->bind(reference));
	ASSERT_TRUE(reference.validate());
	EXPECT_NE(reference.get().ptr(), texture.ptr());
	// Serial 1 marks the factory's first product, while the texture made by hand carries 5, so
	// this object came from the bind.
	EXPECT_EQ(reference.get()->serial, 1);
}

}
