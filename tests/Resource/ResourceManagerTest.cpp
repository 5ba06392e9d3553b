/*
 * Checks how the resource manager turns a type and a GUID into a handle, and when it asks a
 * factory to create the object behind it. Factories must be added before a bind can reach them.
 * With a cacheable factory, binds of the same pair share one handle, which flush empties and which
 * reload or a later bind fills again. The test factories number their creation calls, so the
 * serial in an object tells which call made it, and the captured log shows which creations were
 * reported.
 */
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Log/Log.h"
#include "Resource/ResourceHandle.h"
#include "Resource/ResourceManager.h"
#include "ResourceTestSupport.h"

using namespace korvane;
using namespace korvane::test;
using resource::IResourceHandle;
using resource::ResourceHandle;
using resource::ResourceManager;

namespace
{

// These return references to the one descriptor of each class, which is why the tests may compare
// types by address.
const TypeInfo& textureType() { return TextureResource::getClassTypeInfo(); }
const TypeInfo& detailType() { return DetailTextureResource::getClassTypeInfo(); }
const TypeInfo& soundType() { return SoundResource::getClassTypeInfo(); }

// The serial of the texture or sound a handle holds; 0 when it holds nothing, -1 for another class.
int32_t serialOf(IResourceHandle* handle)
{
	Object* object = handle->get();
	if (!object)
		return 0;
	// A class derived from the texture resource passes this cast too, so detail textures also
	// report their serial.
	if (auto* texture = checkedCast<TextureResource>(object))
		return texture->serial;
	if (auto* sound = checkedCast<SoundResource>(object))
		return sound->serial;
	return -1;
}

// The type name here is the class of the object that was created, which may be derived from the
// type asked for. The failure line names the type asked for, as there is no usable object to name.
std::wstring createdLine(const Guid& guid, const wchar_t* typeName)
{
	return L"Resource \"" + guid.format() + L"\" (" + typeName + L") created";
}

std::wstring failedLine(const Guid& guid, const wchar_t* typeName)
{
	return L"Unable to create resource \"" + guid.format() + L"\" (" + typeName + L")";
}

// Each test gets a new manager without factories and new factories whose serials start at 1.
// Failed calls use up a serial as well, so after two failures the next object carries 3.
class ResourceManagerTest : public ::testing::Test
{
protected:
	Ref<ResourceManager> manager = new ResourceManager();
	// Lists the derived type beside its base, because a factory serves just the exact types it
	// lists.
	Ref<TestFactory> textures = new TestFactory({ &textureType(), &detailType() }, true);
	Ref<TestFactory> sounds = new TestFactory({ &soundType() }, true);
};

TEST_F(ResourceManagerTest, InvalidOrZeroGuidGivesTheEmptyHandleSilently)
{
	manager->addFactory(textures);

	// Well-formed text with a zero value: valid, yet naming no resource.
	Guid zeroValid(std::wstring(L"{00000000-0000-0000-0000-000000000000}"));
	ASSERT_TRUE(zeroValid.isValid());
	Guid flaggedInvalid = makeGuid(7);
	// A failed parse marks the GUID invalid but leaves its earlier non-zero value, so a check for
	// zero alone would let this one through to the factory.
	flaggedInvalid.create(L"not a guid");
	ASSERT_FALSE(flaggedInvalid.isValid());
	ASSERT_FALSE(flaggedInvalid.isNull());

	LogCapture errors;
	LogCapture infos(log::info);
	for (const Guid& guid : { Guid(), zeroValid, flaggedInvalid })
	{
		Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
		ASSERT_NE(handle, nullptr) << guid.format();
		EXPECT_EQ(handle->get(), nullptr);
		// The empty handle is of the base handle class itself, which is how it differs from a
		// handle the manager fills.
		EXPECT_EQ(&handle->getTypeInfo(), &IResourceHandle::getClassTypeInfo());
		// Nothing sticks to the empty handle.
		handle->replace(new TextureResource(99));
		EXPECT_EQ(handle->get(), nullptr);
	}
	EXPECT_EQ(textures->callCount(), 0);
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_TRUE(infos.lines().empty());
}

TEST_F(ResourceManagerTest, TypeNoFactoryListsGivesTheEmptyHandleSilently)
{
	manager->addFactory(sounds);
	LogCapture errors;

	// A factory of the base type does not serve a derived type, nor the reverse.
	manager->addFactory(new TestFactory({ &textureType() }, true));
	// The fixture's texture factory is not used because it lists the detail type as well. The
	// detail type is derived from a served type, Object is a base of one, and SoundAsset is listed
	// by neither factory.
	for (const TypeInfo* type : { &detailType(), &Object::getClassTypeInfo(), &SoundAsset::getClassTypeInfo() })
	{
		Ref<IResourceHandle> handle = manager->bind(*type, makeGuid(1));
		ASSERT_NE(handle, nullptr) << type->getName();
		EXPECT_EQ(handle->get(), nullptr) << type->getName();
		// A null cast shows that this is the empty handle and not a cached handle still waiting
		// for its object.
		EXPECT_EQ(checkedCast<ResourceHandle>(handle.ptr()), nullptr) << type->getName();
	}
	EXPECT_EQ(sounds->callCount(), 0);
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(ResourceManagerTest, CacheableFactoryCreatesOnceAndSharesOneHandle)
{
	manager->addFactory(textures);
	const Guid guid = makeGuid(1);

	LogCapture infos(log::info);
	Ref<IResourceHandle> first = manager->bind(textureType(), guid);
	Ref<IResourceHandle> second = manager->bind(textureType(), guid);

	ASSERT_NE(first, nullptr);
	// Compares the handles themselves: the second bind must return the same one, not another
	// handle to the same object.
	EXPECT_EQ(first, second);
	EXPECT_EQ(serialOf(first), 1);
	ASSERT_EQ(textures->callCount(), 1);
	const TestFactory::Call call = textures->calls()[0];
	EXPECT_EQ(call.manager, manager.ptr());
	EXPECT_EQ(call.productType, &textureType());
	EXPECT_EQ(call.guid, guid);
	// One line for two binds, since the second creates nothing.
	EXPECT_EQ(infos.lines(), std::vector<std::wstring>{ createdLine(guid, L"test.resource.TextureResource") });

	auto* handle = checkedCast<ResourceHandle>(first.ptr());
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(&handle->getProductType(), &textureType());

	// Another GUID has its own handle and object.
	Ref<IResourceHandle> other = manager->bind(textureType(), makeGuid(2));
	EXPECT_NE(other, first);
	// The factory's second call made this object, as the repeated bind above did not reach it.
	EXPECT_EQ(serialOf(other), 2);
}

TEST_F(ResourceManagerTest, NonCacheableFactoryMakesAFreshHandleAndObjectEachBind)
{
	Ref<TestFactory> contexts = new TestFactory({ &soundType() }, false);
	manager->addFactory(contexts);
	const Guid guid = makeGuid(1);

	Ref<IResourceHandle> first = manager->bind(soundType(), guid);
	Ref<IResourceHandle> second = manager->bind(soundType(), guid);

	EXPECT_NE(first, second);
	EXPECT_EQ(serialOf(first), 1);
	EXPECT_EQ(serialOf(second), 2);

	// Nothing is cached, so reloading and flushing by GUID do not reach these handles.
	manager->reload(guid, true);
	manager->flush(guid);
	manager->flush();
	EXPECT_EQ(serialOf(first), 1);
	EXPECT_EQ(contexts->callCount(), 2);
}

TEST_F(ResourceManagerTest, OneGuidUnderTwoTypesGetsAHandleOfEachType)
{
	Ref<TestFactory> both = new TestFactory({ &textureType(), &soundType() }, true);
	manager->addFactory(both);
	const Guid guid = makeGuid(1);

	Ref<IResourceHandle> texture = manager->bind(textureType(), guid);
	Ref<IResourceHandle> sound = manager->bind(soundType(), guid);

	ASSERT_NE(texture, sound);
	EXPECT_NE(checkedCast<TextureResource>(texture->get()), nullptr);
	EXPECT_NE(checkedCast<SoundResource>(sound->get()), nullptr);
	EXPECT_EQ(&checkedCast<ResourceHandle>(sound.ptr())->getProductType(), &soundType());
	// The cache key is the type together with the GUID. Had the second bind replaced the first
	// entry, this would return another handle and raise the call count.
	EXPECT_EQ(manager->bind(textureType(), guid), texture);
	EXPECT_EQ(manager->bind(soundType(), guid), sound);
	EXPECT_EQ(both->callCount(), 2);

	// Reloading and flushing the GUID reach both handles.
	manager->reload(guid, true);
	// Binding used serials 1 and 2, so the reload makes 3 and 4. These numbers also fix the order,
	// with the texture handle reloaded before the sound handle.
	EXPECT_EQ(serialOf(texture), 3);
	EXPECT_EQ(serialOf(sound), 4);
	EXPECT_NE(checkedCast<SoundResource>(sound->get()), nullptr);
	manager->flush(guid);
	EXPECT_EQ(texture->get(), nullptr);
	EXPECT_EQ(sound->get(), nullptr);
}

TEST_F(ResourceManagerTest, ObjectOfAnotherClassThanAskedForIsAFailure)
{
	const Guid guid = makeGuid(1);
	textures->make = [](resource::IResourceManager*, const TypeInfo&, const Guid&, int32_t serial) -> Ref<Object> {
		// The factory succeeds but returns a sound for a texture request. The manager must drop
		// the object and log a failure, so that a holder never finds an unexpected class in its
		// handle.
		return new SoundResource(serial);
	};
	manager->addFactory(textures);

	LogCapture errors;
	Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(handle->get(), nullptr);
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ failedLine(guid, L"test.resource.TextureResource") });

	// A class derived from the product type is that type (tried again once the GUID is reloaded).
	textures->make = [](resource::IResourceManager*, const TypeInfo&, const Guid&, int32_t serial) -> Ref<Object> {
		return new DetailTextureResource(serial);
	};
	LogCapture infos(log::info);
	// The failure left the handle empty, so an unforced reload is enough to fill it. The bind that
	// follows only fetches the same handle, which is why a single creation is logged.
	manager->reload(guid, false);
	EXPECT_EQ(manager->bind(textureType(), guid), handle);
	EXPECT_NE(checkedCast<DetailTextureResource>(handle->get()), nullptr);
	EXPECT_EQ(infos.lines(), std::vector<std::wstring>{ createdLine(guid, L"test.resource.DetailTextureResource") });
}

TEST_F(ResourceManagerTest, FirstRegisteredFactoryOfATypeServesIt)
{
	Ref<TestFactory> later = new TestFactory({ &textureType() }, true);
	manager->addFactory(textures);
	manager->addFactory(later);
	// The order is now textures, later, textures; the same factory may be registered twice.
	manager->addFactory(textures);

	manager->bind(textureType(), makeGuid(1));
	EXPECT_EQ(textures->callCount(), 1);
	EXPECT_EQ(later->callCount(), 0);

	// Removing takes the first occurrence only: the second copy, behind `later`, stays.
	manager->removeFactory(textures);
	// With the first entry gone, `later` is in front and serves this bind. Once it is removed too,
	// the remaining copy of `textures` takes GUID 3 with its second call.
	manager->bind(textureType(), makeGuid(2));
	EXPECT_EQ(later->callCount(), 1);
	manager->removeFactory(later);
	manager->bind(textureType(), makeGuid(3));
	EXPECT_EQ(textures->callCount(), 2);

	// Without factories binds give the empty handle, while cached handles keep their objects.
	Ref<IResourceHandle> cached = manager->bind(textureType(), makeGuid(3));
	manager->removeAllFactories();
	EXPECT_EQ(serialOf(cached), 2);
	EXPECT_EQ(manager->bind(textureType(), makeGuid(4))->get(), nullptr);
	// With no factory left to ask, even a forced reload must leave the old object in place instead
	// of emptying the handle.
	manager->reload(makeGuid(3), true);
	EXPECT_EQ(serialOf(cached), 2);
	EXPECT_EQ(textures->callCount(), 2);
}

// A damaged asset bound every frame: its factory is asked once and the failure logged once, until
// a reload or a flush of the GUID lets it be tried again.
TEST_F(ResourceManagerTest, FailedCreationIsLoggedOnceAndTriedAgainOnlyAfterAReloadOrAFlush)
{
	textures->fail = true;
	manager->addFactory(textures);
	const Guid guid = makeGuid(1);
	const std::wstring line = failedLine(guid, L"test.resource.TextureResource");

	LogCapture errors;
	Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(handle->get(), nullptr);
	// The handle returned for a failure is a cached one, so later binds find it and neither call
	// the factory nor log again.
	for (int32_t frame = 0; frame < 100; ++frame)
		EXPECT_EQ(manager->bind(textureType(), guid), handle);
	EXPECT_EQ(textures->callCount(), 1);
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ line });

	// The same asset under another type is another resource, tried on its own.
	Ref<IResourceHandle> detail = manager->bind(detailType(), guid);
	EXPECT_NE(detail, handle);
	EXPECT_EQ(textures->callCount(), 2);
	EXPECT_EQ(errors.lines().size(), 2u);

	// A mended asset is not seen until the GUID is reloaded.
	textures->fail = false;
	EXPECT_EQ(manager->bind(textureType(), guid)->get(), nullptr);
	EXPECT_EQ(textures->callCount(), 2);
	// The reload reaches the handles of both types. Calls 1 and 2 failed, so the new objects are 3
	// and 4, and they appear in the handles held since the failures.
	manager->reload(guid, false);
	EXPECT_EQ(serialOf(handle), 3);
	EXPECT_EQ(serialOf(detail), 4);
	EXPECT_EQ(errors.lines().size(), 2u);

	// After a flush, of the GUID or of everything, the next bind asks the factory again.
	const Guid other = makeGuid(2);
	textures->fail = true;
	manager->bind(textureType(), other);
	// Answered from the remembered failure: the count goes from 4 to 5 for the two binds together.
	manager->bind(textureType(), other);
	EXPECT_EQ(textures->callCount(), 5);
	manager->flush(other);
	manager->bind(textureType(), other);
	EXPECT_EQ(textures->callCount(), 6);
	// Clears the failure of call 6, so the next bind makes call 7, which succeeds.
	manager->flush();
	textures->fail = false;
	EXPECT_EQ(serialOf(manager->bind(textureType(), other)), 7);
	// Two failures for the first GUID and two for the second; repeated binds added none.
	EXPECT_EQ(errors.lines().size(), 4u);
}

// Every bind through a factory that caches nothing makes a fresh object, so each is tried and a
// failure logged each time.
TEST_F(ResourceManagerTest, FactoryThatCachesNothingIsAskedAtEveryBindEvenAfterAFailure)
{
	Ref<TestFactory> contexts = new TestFactory({ &soundType() }, false);
	contexts->fail = true;
	manager->addFactory(contexts);
	const Guid guid = makeGuid(1);

	LogCapture errors;
	EXPECT_EQ(manager->bind(soundType(), guid)->get(), nullptr);
	EXPECT_EQ(manager->bind(soundType(), guid)->get(), nullptr);
	// Two binds give two lines, unlike a cacheable factory, where the second bind would stay
	// silent.
	EXPECT_EQ(errors.lines().size(), 2u);
	contexts->fail = false;
	// The two failures used serials 1 and 2. No reload or flush is needed before this retry,
	// because no failure is remembered.
	EXPECT_EQ(serialOf(manager->bind(soundType(), guid)), 3);
}

TEST_F(ResourceManagerTest, FlushEmptiesCachedHandlesWhichTheNextBindRefills)
{
	manager->addFactory(textures);
	manager->addFactory(sounds);
	Ref<IResourceHandle> a = manager->bind(textureType(), makeGuid(1));
	Ref<IResourceHandle> b = manager->bind(soundType(), makeGuid(2));

	manager->flush(makeGuid(2));
	EXPECT_EQ(serialOf(a), 1);
	EXPECT_EQ(b->get(), nullptr);
	// Flushing a GUID that was never bound does nothing.
	manager->flush(makeGuid(9));

	manager->flush();
	EXPECT_EQ(a->get(), nullptr);
	EXPECT_EQ(b->get(), nullptr);

	// Flushing empties the handle but keeps it in the cache, so the next bind returns the same one
	// and those already holding it see the new object.
	EXPECT_EQ(manager->bind(textureType(), makeGuid(1)), a);
	EXPECT_EQ(serialOf(a), 2);
	// Filling one handle leaves the other flushed ones empty until they are bound or reloaded
	// themselves.
	EXPECT_EQ(b->get(), nullptr);
	// A flushed handle is also refilled by a reload, forced or not.
	manager->reload(makeGuid(2), false);
	// The serial is 2 because the sound factory counts its own calls, apart from the texture
	// factory.
	EXPECT_EQ(serialOf(b), 2);
}

TEST_F(ResourceManagerTest, ReloadRecreatesIntoTheSameHandleOnlyWhenAskedAndWhenCreationWorks)
{
	manager->addFactory(textures);
	const Guid guid = makeGuid(1);
	Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
	ASSERT_EQ(serialOf(handle), 1);

	// Without force, a handle that still holds an object is left alone.
	manager->reload(guid, false);
	EXPECT_EQ(serialOf(handle), 1);
	EXPECT_EQ(textures->callCount(), 1);

	manager->reload(guid, true);
	EXPECT_EQ(serialOf(handle), 2);

	LogCapture errors;
	textures->fail = true;
	// The new object is created before the old one is given up. When creation fails, the failure
	// is logged and the handle keeps object 2.
	manager->reload(guid, true);
	EXPECT_EQ(serialOf(handle), 2);
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ failedLine(guid, L"test.resource.TextureResource") });

	// A GUID never bound is ignored.
	manager->reload(makeGuid(5), true);
	// The calls are the first bind, the forced reload and the failed reload; the unknown GUID
	// added none.
	EXPECT_EQ(textures->callCount(), 3);
}

TEST_F(ResourceManagerTest, FactoryBindsItsDependenciesThroughTheManager)
{
	const Guid dependency = makeGuid(50);
	Ref<IResourceHandle> seen;
	textures->make = [&](resource::IResourceManager* m, const TypeInfo&, const Guid&, int32_t serial) -> Ref<Object> {
		// A factory calls back into the manager in the middle of a creation, so bind must be able
		// to run inside another bind.
		seen = m->bind(soundType(), dependency);
		return new TextureResource(serial);
	};
	manager->addFactory(textures);
	manager->addFactory(sounds);
	const Guid guid = makeGuid(1);

	Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
	EXPECT_EQ(serialOf(handle), 1);
	ASSERT_NE(seen, nullptr);
	EXPECT_EQ(serialOf(seen), 1);

	// Also while reloading, which holds the manager's lock.
	manager->flush(dependency);
	manager->reload(guid, true);
	EXPECT_EQ(serialOf(handle), 2);
	EXPECT_EQ(serialOf(seen), 2);
	EXPECT_EQ(sounds->callCount(), 2);
}

TEST_F(ResourceManagerTest, BindKeepsAnObjectThatArrivedWhileItCreated)
{
	// The first creation, started by a bind, is overtaken by a reload of the same GUID.
	const Guid guid = makeGuid(1);
	textures->make = [&guid](resource::IResourceManager* m, const TypeInfo&, const Guid&, int32_t serial) -> Ref<Object> {
		// Only the first call reloads; without this condition each reload would start another one
		// without end. The nested reload finds the handle because the bind caches it before asking
		// the factory.
		if (serial == 1)
			m->reload(guid, true);
		return new TextureResource(serial);
	};
	manager->addFactory(textures);

	LogCapture infos(log::info);
	Ref<IResourceHandle> handle = manager->bind(textureType(), guid);
	// Call 1 starts, its reload runs call 2 and stores object 2, and then call 1 returns object 1.
	// The bind finds the handle already filled and discards its own object, so newer data is not
	// overwritten by older.
	EXPECT_EQ(serialOf(handle), 2);
	EXPECT_EQ(textures->callCount(), 2);
	// Both creations succeeded and both are logged, including the one whose object was dropped.
	EXPECT_EQ(infos.lines().size(), 2u);
}

TEST_F(ResourceManagerTest, HandlesOutliveTheManagerWhileHeld)
{
	manager->addFactory(textures);
	Ref<IResourceHandle> handle = manager->bind(textureType(), makeGuid(1));
	const int32_t factoryReferences = textures->getReferenceCount();

	// Releases the fixture's reference, the last one, and so destroys the manager.
	manager = nullptr;
	EXPECT_EQ(serialOf(handle), 1);
	// The cache's reference went with the manager, leaving just the local one. The factory
	// likewise loses the one reference the manager held.
	EXPECT_EQ(handle->getReferenceCount(), 1);
	EXPECT_EQ(textures->getReferenceCount(), factoryReferences - 1);
}

TEST_F(ResourceManagerTest, ConcurrentBindsOfOneGuidShareOneHandle)
{
	manager->addFactory(textures);
	const int32_t threadCount = 4;
	const int32_t guidCount = 64;
	// Sized before the threads start, so the outer vector never moves. Each thread appends only to
	// its own inner vector and needs no lock for that.
	std::vector<std::vector<Ref<IResourceHandle>>> bound(threadCount);

	std::vector<std::thread> threads;
	for (int32_t t = 0; t < threadCount; ++t)
	{
		// The index is captured by value because the loop changes it while the threads are
		// running.
		threads.emplace_back([&, t] {
			for (int32_t i = 0; i < guidCount; ++i)
				bound[t].push_back(manager->bind(textureType(), makeGuid(uint8_t(i))));
		});
	}
	// Reloads and flushes under way at the same time must not tear a handle.
	for (int32_t i = 0; i < guidCount; ++i)
		manager->reload(makeGuid(uint8_t(i)), true);
	// The results and the handles in them are read only after all threads have finished.
	for (std::thread& thread : threads)
		thread.join();

	for (int32_t i = 0; i < guidCount; ++i)
	{
		// By now each GUID has been bound, so this returns the cached handle, which has to be the
		// one every thread received.
		Ref<IResourceHandle> handle = manager->bind(textureType(), makeGuid(uint8_t(i)));
		for (int32_t t = 0; t < threadCount; ++t)
			EXPECT_EQ(bound[t][i], handle) << "guid " << i << " thread " << t;
		// The exact serial depends on timing, as a reload does nothing for a GUID that no thread
		// has bound yet. It is only certain that some object is there.
		EXPECT_GT(serialOf(handle), 0) << "guid " << i;
	}
}

}
