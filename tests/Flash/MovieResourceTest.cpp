/*
 * Checks how a stored SWF asset becomes a playable FlashMovie, and what the type registry says of
 * the movie classes. The fixture's database stores an object together with optional SWF bytes and
 * hands back a guid; the factory, used alone or through a ResourceManager, turns that guid into a
 * movie or into nothing. The registry test needs no database: it reads the TypeInfo records and
 * checks their names, factories and base classes.
 */
#include <gtest/gtest.h>

#include <string>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Database/Database.h"
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/Classes/AsKey.h"
#include "Flash/Action/Classes/AsMouse.h"
#include "Flash/Action/Classes/AsMovieClip.h"
#include "Flash/Action/Classes/AsStage.h"
#include "Flash/FlashBitmap.h"
#include "Flash/FlashButton.h"
#include "Flash/FlashEdit.h"
#include "Flash/FlashFont.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashDisplayList.h"
#include "Flash/FlashMorphShape.h"
#include "Flash/FlashMorphShapeInstance.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Flash/FlashShape.h"
#include "Flash/FlashShapeInstance.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/FlashText.h"
#include "Flash/FlashTextInstance.h"
#include "Flash/IDisplayRenderer.h"
#include "Resource/ResourceManager.h"
#include "SwfTestSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

//! Any stored object that is not a movie resource.
class NotAMovie : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Nothing is written, yet success is reported, so the object can be stored like a real asset
	// while carrying no state.
	bool serialize(ISerializer&) override { return true; }
};

}

// Stands at global scope, outside the unnamed namespaces, and gives ISerializable as the base: the
// class shares that base with FlashMovieResource but is not one.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.flash.NotAMovie", 0, NotAMovie, ISerializable)

namespace
{

class MovieResourceTest : public ::testing::Test
{
protected:
	// A fatal failure here makes gtest skip the test body, so no test stores into a database that
	// failed to open.
	void SetUp() override { ASSERT_TRUE(m_assets.valid()); }

	// gtest builds a new fixture for each test, so this member is constructed anew each time.
	korvane::test::TestDatabase m_assets{ "movies.compact" };
};

}

TEST_F(MovieResourceTest, MovieAssetBindsOnceForEveryBinder)
{
	Movie movie;
	movie.compressed = true;
	// The label's text ends with a zero byte, and its tag comes before the one that shows the
	// frame, so the label belongs to frame 0.
	movie.tags = { tag(43, { 'm', 0 }), tag(1, {}) };
	const Bytes swf = file(movie);
	const Guid guid = m_assets.store(L"movies/menu", new FlashMovieResource(), &swf);

	Ref<resource::ResourceManager> manager = new resource::ResourceManager();
	Ref<FlashMovieResourceFactory> factory = new FlashMovieResourceFactory(m_assets.database);
	EXPECT_TRUE(factory->isCacheable());
	// The factory announces the type it produces, FlashMovie, not the stored type,
	// FlashMovieResource.
	EXPECT_EQ(factory->getResourceTypes(), resource::IResourceFactory::TypeSet{ &FlashMovie::getClassTypeInfo() });
	manager->addFactory(factory);

	// Two separate references to one guid: the second bind has to find the movie the first one
	// made.
	resource::ResourceRef<FlashMovie> first(guid);
	resource::ResourceRef<FlashMovie> second(guid);
	ASSERT_TRUE(manager->bind(first));
	ASSERT_TRUE(manager->bind(second));
	ASSERT_TRUE(first.get());
	// Equal pointers show one shared movie; a second load would give an equal movie at another
	// address.
	EXPECT_EQ(first.get().ptr(), second.get().ptr());
	// Reading the label back shows that the compressed body was unpacked and its tags parsed, not
	// merely that some object was returned.
	EXPECT_EQ(first.get()->getMovieClip()->getFrame(0)->getLabel(), L"m");
	manager->removeAllFactories();
}

TEST_F(MovieResourceTest, AssetsThatAreNoMoviesGiveNothing)
{
	const Bytes swf = file(Movie{});
	Bytes broken = swf;
	// Only the first byte of the signature changes, so the rest of the file stays as in the good
	// asset.
	broken[0] = 'X';
	// The bytes here are a valid movie, which leaves the object's type as the only reason to
	// refuse it.
	const Guid wrongType = m_assets.store(L"a/other", new NotAMovie(), &swf);
	const Guid noData = m_assets.store(L"a/nodata", new FlashMovieResource(), nullptr);
	const Guid badFile = m_assets.store(L"a/bad", new FlashMovieResource(), &broken);
	const Guid good = m_assets.store(L"a/good", new FlashMovieResource(), &swf);
	Ref<FlashMovieResourceFactory> factory = new FlashMovieResourceFactory(m_assets.database);

	korvane::test::LogCapture errors;
	EXPECT_FALSE(factory->create(nullptr, FlashMovie::getClassTypeInfo(), Guid()));
	EXPECT_FALSE(factory->create(nullptr, FlashMovie::getClassTypeInfo(), wrongType));
	EXPECT_FALSE(factory->create(nullptr, FlashMovie::getClassTypeInfo(), noData));
	// Checked before the bad file is tried: an unknown guid, a wrong type and absent data are
	// refused without an error line.
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_FALSE(factory->create(nullptr, FlashMovie::getClassTypeInfo(), badFile));
	// Both lines are expected in this order: first the signature is rejected, then the read as a
	// whole is given up.
	EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Unknown signature; invalid SWF", L"Unable to read SWF movie; invalid header" }));
	// The same bytes that were refused under the wrong type load here, from the same factory,
	// after the failures.
	EXPECT_TRUE(factory->create(nullptr, FlashMovie::getClassTypeInfo(), good));
}

TEST(MovieClassRegistryTest, RecordsOfTheMovieClasses)
{
	const TypeInfo* resourceType = TypeInfo::find(L"korvane.flash.FlashMovieResource");
	// Fatal, because the pointer is dereferenced below.
	ASSERT_TRUE(resourceType);
	Ref<Object> created = TypeInfo::createInstanceByName(L"korvane.flash.FlashMovieResource");
	EXPECT_TRUE(checkedCast<FlashMovieResource>(created));
	EXPECT_TRUE(isTypeOf(*resourceType, ISerializable::getClassTypeInfo()));
	EXPECT_FALSE(isTypeOf(*resourceType, ActionObject::getClassTypeInfo()));

	korvane::test::LogCapture errors;
	// A registered type without an instance factory yields null when created by name.
	EXPECT_FALSE(TypeInfo::createInstanceByName(L"korvane.flash.FlashMovie"));

	const TypeInfo* records[] = { &FlashMovie::getClassTypeInfo(), &FlashCharacter::getClassTypeInfo(), &FlashSprite::getClassTypeInfo(),
		&FlashFrame::getClassTypeInfo(), &FlashShape::getClassTypeInfo(), &FlashMorphShape::getClassTypeInfo(), &FlashText::getClassTypeInfo(),
		&FlashFont::getClassTypeInfo(), &FlashBitmap::getClassTypeInfo(), &FlashButton::getClassTypeInfo(), &FlashEdit::getClassTypeInfo(),
		&SwfReader::getClassTypeInfo(), &FlashMovieResource::getClassTypeInfo(), &FlashMovieResourceFactory::getClassTypeInfo(),
		&FlashMoviePlayer::getClassTypeInfo(), &FlashMovieRenderer::getClassTypeInfo(), &IDisplayRenderer::getClassTypeInfo(),
		&FlashDisplayList::getClassTypeInfo(), &FlashCharacterInstance::getClassTypeInfo(), &FlashSpriteInstance::getClassTypeInfo(),
		&FlashShapeInstance::getClassTypeInfo(), &FlashMorphShapeInstance::getClassTypeInfo(), &FlashTextInstance::getClassTypeInfo(),
		&AsMovieClip::getClassTypeInfo(), &AsStage::getClassTypeInfo(), &AsKey::getClassTypeInfo(), &AsMouse::getClassTypeInfo() };
	for (const TypeInfo* type : records)
	{
		EXPECT_EQ(type->getVersion(), 0) << type->getName();
		EXPECT_FALSE(type->isEditable());
		EXPECT_EQ(TypeInfo::find(type->getName()), type) << type->getName();
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test; any other name gives npos.
		EXPECT_EQ(std::wstring(type->getName()).rfind(L"korvane.flash.", 0), 0u);
		// Exactly one record may have a factory. For FlashSprite both sides are false, for
		// FlashMovieResource both are true; a factory gained or lost elsewhere breaks the
		// equality.
		EXPECT_EQ(type->getInstanceFactory() != nullptr, type == resourceType) << type->getName();
	}
	EXPECT_TRUE(isTypeOf(FlashButton::getClassTypeInfo(), FlashCharacter::getClassTypeInfo()));
	EXPECT_TRUE(isTypeOf(FlashFont::getClassTypeInfo(), ActionObject::getClassTypeInfo()));
	// Fonts are script objects without being characters, unlike buttons.
	EXPECT_FALSE(isTypeOf(FlashFont::getClassTypeInfo(), FlashCharacter::getClassTypeInfo()));
	EXPECT_TRUE(isTypeOf(FlashMovieResourceFactory::getClassTypeInfo(), resource::IResourceFactory::getClassTypeInfo()));

	// The player's classes: instances are script objects, the script classes are classes.
	EXPECT_TRUE(isTypeOf(FlashSpriteInstance::getClassTypeInfo(), FlashCharacterInstance::getClassTypeInfo()));
	EXPECT_TRUE(isTypeOf(FlashShapeInstance::getClassTypeInfo(), FlashCharacterInstance::getClassTypeInfo()));
	EXPECT_TRUE(isTypeOf(FlashCharacterInstance::getClassTypeInfo(), ActionObject::getClassTypeInfo()));
	for (const TypeInfo* type : { &AsMovieClip::getClassTypeInfo(), &AsStage::getClassTypeInfo(), &AsKey::getClassTypeInfo(), &AsMouse::getClassTypeInfo() })
		EXPECT_TRUE(isTypeOf(*type, ActionClass::getClassTypeInfo())) << type->getName();
	// The player itself stays outside the script object hierarchy, and it cannot be created by
	// name either.
	EXPECT_FALSE(isTypeOf(FlashMoviePlayer::getClassTypeInfo(), ActionObject::getClassTypeInfo()));
	EXPECT_FALSE(TypeInfo::createInstanceByName(L"korvane.flash.FlashMoviePlayer"));
}
