/*
 * Tests how particle effects are stored, read and served as resources. Effects are built in
 * memory, written as binary or XML and read back; the data is then cut short, made too large or
 * given an older layout to see that reading fails with a log line or falls back to defaults. The
 * later tests put effects in a database and fetch them through EffectFactory, with
 * StubShaderFactory standing in for shaders so that binding needs no renderer. Factories must be
 * added to the resource manager before anything is bound.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TestDatabase.h"
#include "Common/TypeRecords.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/ConnectionString.h"
#include "Database/Local/LocalDatabase.h"
#include "Render/IProgram.h"
#include "Resource/IResourceFactory.h"
#include "Spray/EffectEntity.h"
#include "Spray/EffectEntityData.h"
#include "Spray/EffectEntityFactory.h"
#include "Spray/EffectEntityRenderer.h"
#include "Spray/EffectFactory.h"
#include "Spray/EffectInstance.h"
#include "Spray/EffectLayerInstance.h"
#include "Spray/PointRenderer.h"
#include "Spray/PointSet.h"
#include "SprayAssets.h"
#include "SprayTestSupport.h"

namespace korvane::spray::test
{
namespace
{

using korvane::test::LogCapture;

// The flags open the stream for writing only; readBinary passes them the other way round. A failed
// write is recorded as a test failure, yet the bytes written so far are still returned.
std::vector<uint8_t> writeBinary(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, false, true);
	EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	return bytes;
}

// Shows the reader only the first `size` bytes, so a cut needs no copy of the data. `size` must
// not exceed the length of the vector.
Ref<ISerializable> readBinary(const std::vector<uint8_t>& bytes, size_t size)
{
	// The cast is needed because the stream takes a pointer to non-const bytes; the stream is
	// opened for reading only.
	Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(size), true, false);
	return BinarySerializer(stream).readObject();
}

//! Serves shaders as empty objects under any GUID it was told of, as a stand-in for the shader factory.
class StubShaderFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &render::Shader::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		// Any other GUID gives null, so a shader that binds shows that the effect kept its
		// reference through storage.
		return guid == known ? Ref<Object>(new render::Shader()) : nullptr;
	}

	// Holds one GUID at a time. The tests set it before anything is bound.
	Guid known;
};

// Wraps the two steps, making the object and filling it, so that a new GUID can be passed straight
// as an argument.
Guid newGuid()
{
	Guid guid;
	guid.create();
	return guid;
}

}

// The names are what stored effects refer to, and the version tells a reader which members to
// expect. Emitter, GravityModifier and VortexModifier are at version 1 here; their version 0 form
// is read in OlderVersionsReadWithDefaults.
TEST(EffectDataTest, TypeRecords)
{
	// The bases that many rows share are named once, so that a row can take their address.
	const TypeInfo& serializable = ISerializable::getClassTypeInfo();
	const TypeInfo& source = Source::getClassTypeInfo();
	const TypeInfo& modifier = Modifier::getClassTypeInfo();
	korvane::test::expectTypeRecords({
		{ Effect::getClassTypeInfo(), L"korvane.spray.Effect", &serializable, 0, true },
		{ EffectLayer::getClassTypeInfo(), L"korvane.spray.EffectLayer", &serializable, 0, true },
		{ Emitter::getClassTypeInfo(), L"korvane.spray.Emitter", &serializable, 1, true },
		{ source, L"korvane.spray.Source", &serializable, 0, false },
		{ modifier, L"korvane.spray.Modifier", &serializable, 0, false },
		{ PointSet::getClassTypeInfo(), L"korvane.spray.PointSet", &serializable, 0, true },
		{ EffectFactory::getClassTypeInfo(), L"korvane.spray.EffectFactory", &resource::IResourceFactory::getClassTypeInfo(), 0, false },
		{ EmitterInstance::getClassTypeInfo(), L"korvane.spray.EmitterInstance", &Object::getClassTypeInfo(), 0, false },
		{ EffectLayerInstance::getClassTypeInfo(), L"korvane.spray.EffectLayerInstance", &Object::getClassTypeInfo(), 0, false },
		{ EffectInstance::getClassTypeInfo(), L"korvane.spray.EffectInstance", &Object::getClassTypeInfo(), 0, false },
		{ BoxSource::getClassTypeInfo(), L"korvane.spray.BoxSource", &source, 0, true },
		{ DiscSource::getClassTypeInfo(), L"korvane.spray.DiscSource", &source, 0, true },
		{ PointSetSource::getClassTypeInfo(), L"korvane.spray.PointSetSource", &source, 0, true },
		{ SplineSource::getClassTypeInfo(), L"korvane.spray.SplineSource", &source, 0, true },
		{ PointSource::getClassTypeInfo(), L"korvane.spray.PointSource", &source, 0, true },
		{ ConeSource::getClassTypeInfo(), L"korvane.spray.ConeSource", &source, 0, true },
		{ SphereSource::getClassTypeInfo(), L"korvane.spray.SphereSource", &source, 0, true },
		{ QuadSource::getClassTypeInfo(), L"korvane.spray.QuadSource", &source, 0, true },
		{ GravityModifier::getClassTypeInfo(), L"korvane.spray.GravityModifier", &modifier, 1, true },
		{ SizeModifier::getClassTypeInfo(), L"korvane.spray.SizeModifier", &modifier, 0, true },
		{ PlaneCollisionModifier::getClassTypeInfo(), L"korvane.spray.PlaneCollisionModifier", &modifier, 0, true },
		{ DragModifier::getClassTypeInfo(), L"korvane.spray.DragModifier", &modifier, 0, true },
		{ IntegrateModifier::getClassTypeInfo(), L"korvane.spray.IntegrateModifier", &modifier, 0, true },
		{ VortexModifier::getClassTypeInfo(), L"korvane.spray.VortexModifier", &modifier, 1, true },
		{ PointRenderer::getClassTypeInfo(), L"korvane.spray.PointRenderer", &Object::getClassTypeInfo(), 0, false },
		{ EffectEntity::getClassTypeInfo(), L"korvane.spray.EffectEntity", &world::SpatialEntity::getClassTypeInfo(), 0, false },
		{ EffectEntityData::getClassTypeInfo(), L"korvane.spray.EffectEntityData", &world::SpatialEntityData::getClassTypeInfo(), 0, true },
		{ EffectEntityFactory::getClassTypeInfo(), L"korvane.spray.EffectEntityFactory", &world::IEntityFactory::getClassTypeInfo(), 0, false },
		{ EffectEntityRenderer::getClassTypeInfo(), L"korvane.spray.EffectEntityRenderer", &world::IEntityRenderer::getClassTypeInfo(), 0, false },
	});
	// Being editable is separate from having a factory: Emitter can be made by name, yet is not
	// editable.
	EXPECT_TRUE(Effect::getClassTypeInfo().isEditable());
	EXPECT_TRUE(EffectEntityData::getClassTypeInfo().isEditable());
	EXPECT_FALSE(Emitter::getClassTypeInfo().isEditable());
}

TEST(EffectDataTest, EveryMemberSurvivesBothForms)
{
	// The two GUIDs stand for the shader and the point set. Nothing is bound here, so they need
	// not lead to an object.
	Ref<Effect> effect = everyKindEffect(newGuid(), newGuid());
	// The XML text is the yardstick: each copy is written out again and compared with it, so a
	// member that is lost or changed in reading shows up without a check of its own.
	const std::string text = korvane::test::writeXml(effect);
	for (bool xml : { false, true })
	{
		Ref<Effect> read = korvane::test::roundTrip<Effect>(effect, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(text, korvane::test::writeXml(read)) << xml;
	}

	// Members in their order, under the names stored data uses.
	const char* names[] = { "<duration>", "<loopStart>", "<loopEnd>", "<layers>", "<time>", "<emitter", "<source", "<rate>", "<position>",
		"<extent>", "<velocity>", "<orientation>", "<angularVelocity>", "<age>", "<mass>", "<size>", "<modifiers>", "<gravity>", "<world>",
		"<adjustRate>", "<restitution>", "<linearDrag>", "<angularDrag>", "<timeScale>", "<axis>", "<tangentForce>", "<normalConstantForce>",
		"<normalDistance>", "<normalDistanceForce>", "<shader>", "<middleAge>", "<warmUp>" };
	// Each search starts at the last match, so the names must appear in this order, though other
	// elements may lie between them. "<emitter" and "<source" are left open so that they also
	// match with attributes.
	size_t at = 0;
	for (const char* name : names)
	{
		const size_t found = text.find(name, at);
		ASSERT_NE(std::string::npos, found) << name;
		at = found;
	}
	// These are looked for from the start of the text, so only their presence is checked, not
	// their order. The mode is matched with its value because it is stored by name, not by number.
	for (const char* name : { "<normal>", "<radius>", "<pointSet>", "<offset>", "<keys>", "<T>", "<value>", "<mode>MdSequential</mode>",
			 "<sequentialSpeed>", "<angle1>", "<angle2>", "<center>", "<axis1>", "<axis2>", "<min>", "<max>" })
		EXPECT_NE(std::string::npos, text.find(name)) << name;
}

// The document gives no version, which makes its objects version 0.
TEST(EffectDataTest, OlderVersionsReadWithDefaults)
{
	// An emitter of version 0 has no warm-up; gravity and vortex of version 0 act in world space.
	const std::string document = R"(<?xml version="1.0" encoding="utf-8"?>
<object type="korvane.spray.Emitter">
	<source/>
	<modifiers>
		<item type="korvane.spray.GravityModifier"><gravity>0, -1, 0, 0</gravity></item>
	</modifiers>
	<shader>{00000000-0000-0000-0000-000000000000}</shader>
	<middleAge>0.5</middleAge>
	<warmUp>3</warmUp>
</object>
)";
	Ref<Emitter> emitter = korvane::test::readXml<Emitter>(document);
	ASSERT_TRUE(emitter);
	// Differs from the 0.2 of a new emitter, so it must come from the document.
	EXPECT_EQ(0.5f, emitter->getMiddleAge());
	// The document does hold a warm-up of 3, but version 0 has no such member, so the value is
	// passed over and the default of 0 stays.
	EXPECT_EQ(0.0f, emitter->getWarmUp());
	ASSERT_EQ(1u, emitter->getModifiers().size());

	// Defaults of a new emitter and source.
	Ref<Emitter> fresh = new Emitter();
	// Fixes the defaults that older data relies on: the warm-up here is the 0 found above.
	EXPECT_EQ(0.2f, fresh->getMiddleAge());
	EXPECT_EQ(0.0f, fresh->getWarmUp());
	Ref<PointSource> source = new PointSource();
	EXPECT_EQ(0.0f, source->getRate());
}

// The limits apply in reading. The objects themselves can be filled beyond them, which is how the
// test gets its data.
TEST(EffectDataTest, CountsBeyondTheLimitsFailTheReadWithALine)
{
	Ref<Effect> manyLayers = new Effect();
	// `<=` adds one layer more than the limit, the smallest count that must fail. The modifiers
	// and keys below do the same.
	for (uint32_t i = 0; i <= Effect::MaxLayers; ++i)
		manyLayers->addLayer(new EffectLayer());
	Ref<Emitter> manyModifiers = new Emitter();
	for (uint32_t i = 0; i <= Emitter::MaxModifiers; ++i)
		manyModifiers->addModifier(new SizeModifier(1.0f));
	Ref<SplineSource> manyKeys = new SplineSource();
	for (uint32_t i = 0; i <= SplineSource::MaxKeys; ++i)
		manyKeys->addKey(float(i), Vector4(0, 0, 0, 1));

	// The element type is spelled out because the three references have different types and none
	// could be deduced from them.
	for (ISerializable* object : std::initializer_list<ISerializable*>{ manyLayers, manyModifiers, manyKeys })
	{
		for (bool xml : { false, true })
		{
			// Made anew for each form, so the line found below comes from this read and not from
			// an earlier one.
			LogCapture errors;
			EXPECT_FALSE(korvane::test::roundTrip<ISerializable>(object, xml)) << object->getTypeInfo().getName();
			ASSERT_FALSE(errors.lines().empty());
			// Only the first line is checked, since further ones may follow as the failure passes
			// up. The text stops before the number, so the limits can change without touching
			// this.
			EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"Unable to read effect data; more than")) << errors.lines()[0];
		}
	}

	// At the limit itself the data reads.
	Ref<Emitter> fullModifiers = new Emitter();
	// `<` stops exactly at the limit, so together with the case above this pins the border between
	// accepted and refused.
	for (uint32_t i = 0; i < Emitter::MaxModifiers; ++i)
		fullModifiers->addModifier(new SizeModifier(1.0f));
	Ref<Emitter> read = korvane::test::roundTrip<Emitter>(fullModifiers, false);
	ASSERT_TRUE(read);
	EXPECT_EQ(Emitter::MaxModifiers, read->getModifiers().size());
}

TEST(EffectDataTest, BinaryEffectCutAnywhereReadsAsNothing)
{
	const std::vector<uint8_t> bytes = writeBinary(everyKindEffect(newGuid(), newGuid()));
	// Guards the loop below: with little or no data written, it would pass without testing much.
	ASSERT_GT(bytes.size(), 500u);
	LogCapture errors;
	// Cuts at each length from 0 up to one byte short of the whole. No cut may give a partly
	// filled object.
	for (size_t size = 0; size < bytes.size(); ++size)
		ASSERT_FALSE(readBinary(bytes, size)) << "cut at " << size;
	// The full data must read, which shows that the failures above came from the cuts.
	EXPECT_TRUE(readBinary(bytes, bytes.size()));
}

// Through a folder database in the binary form, whose object file is cut at every length.
TEST(EffectDataTest, FactoryFailsWithALineOnEffectDataCutAnywhere)
{
	// Declared first, so it is destroyed last, after the database that keeps its files in it.
	korvane::test::TempFolder folder;
	ASSERT_TRUE(folder.valid());
	// The connection string names the provider only as text, so this is the test's one reference
	// to the class itself.
	forceLinkType(db::LocalDatabase::getClassTypeInfo());
	Ref<db::Database> database = new db::Database();
	ASSERT_TRUE(database->create(db::ConnectionString(L"provider=korvane.db.LocalDatabase;binary=yes;groupPath=" + folder.wide("db"))));
	// A new instance of a folder database is open for writing until its commit.
	const Guid guid = newGuid();
	// The GUID is chosen here so that the factory can be asked for it and the expected log line
	// can be built from it.
	Ref<db::Instance> instance = database->createInstance(L"Effects/Every", db::CifDefault, &guid);
	ASSERT_TRUE(instance);
	// One layer (spline source, six modifiers) keeps the thousands of reads short.
	Ref<Effect> effect = new Effect();
	effect->addLayer(everyKindEffect(newGuid(), newGuid())->getLayers()[3]);
	ASSERT_TRUE(instance->setObject(effect));
	ASSERT_TRUE(instance->commit());

	// The name of the object file is up to the database, so it is found by its extension. One
	// instance was stored, so one such file is expected.
	std::filesystem::path objectFile;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.native("db")))
	{
		if (entry.path().extension() == ".xdi")
			objectFile = entry.path();
	}
	ASSERT_FALSE(objectFile.empty());
	std::ifstream in(objectFile, std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Closed before the loop rewrites the file, as some platforms refuse to replace a file that is
	// open.
	in.close();

	Ref<EffectFactory> factory = new EffectFactory(database);
	Ref<resource::ResourceManager> manager = new resource::ResourceManager();
	// The uncut file must load first, or the failures below would prove nothing.
	ASSERT_TRUE(checkedCast<Effect>(factory->create(manager, Effect::getClassTypeInfo(), guid)));

	for (size_t size = 0; size < whole.size(); ++size)
	{
		// Each round writes a prefix of the saved bytes over the whole file. The stream is a
		// temporary, so it is closed at the end of the statement and the factory reads a finished
		// file.
		std::ofstream(objectFile, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(size));
		LogCapture errors;
		// Asks the factory directly and not through the manager, so no resource kept by the
		// manager can answer in its place.
		ASSERT_FALSE(factory->create(manager, Effect::getClassTypeInfo(), guid)) << "cut at " << size;
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_FALSE(lines.empty()) << "cut at " << size;
		// The reader may log lines of its own first; the factory's line, which names the effect,
		// has to be the last.
		EXPECT_EQ(L"Effect factory failed; unable to read effect " + guid.format(), lines.back()) << "cut at " << size;
	}
	database->close();
}

TEST(EffectDataTest, FactoryServesEffectsAndPointSetsOnly)
{
	korvane::test::TestDatabase assets("effects.compact");
	ASSERT_TRUE(assets.valid());
	Ref<StubShaderFactory> shaders = new StubShaderFactory();
	shaders->known = newGuid();
	Ref<PointSet> pointSet = new PointSet();
	pointSet->addPoint({ Vector4(0, 0, 0, 1), Vector4(0, 1, 0, 0), Vector4(1, 1, 1, 1) });
	// Stored before the effect because the effect refers to it by the GUID that storing returns.
	const Guid pointSetGuid = assets.store(L"Sets/One", pointSet);
	const Guid effectGuid = assets.store(L"Effects/Every", everyKindEffect(shaders->known, pointSetGuid));

	Ref<EffectFactory> factory = new EffectFactory(assets.database);
	const resource::IResourceFactory::TypeSet expected = { &Effect::getClassTypeInfo(), &PointSet::getClassTypeInfo() };
	EXPECT_EQ(expected, factory->getResourceTypes());
	EXPECT_TRUE(factory->isCacheable());
	// Binding the effect needs both: the effect factory serves its point set and the stub its
	// shaders.
	assets.resourceManager->addFactory(factory);
	assets.resourceManager->addFactory(shaders);

	// Taken straight from the factory, so the bind that follows is called on the effect by the
	// test itself.
	Ref<Effect> effect = checkedCast<Effect>(factory->create(assets.resourceManager, Effect::getClassTypeInfo(), effectGuid));
	ASSERT_TRUE(effect);
	// Bound: every emitter's shader and the point set.
	EXPECT_TRUE(effect->bind(assets.resourceManager));
	EXPECT_TRUE(effect->getLayers()[0]->getEmitter()->getShader().get());
	EXPECT_TRUE(checkedCast<PointSet>(factory->create(assets.resourceManager, PointSet::getClassTypeInfo(), pointSetGuid)));

	// The wrong product type for the object, a type not listed, a missing instance.
	LogCapture errors;
	EXPECT_FALSE(factory->create(assets.resourceManager, PointSet::getClassTypeInfo(), effectGuid));
	EXPECT_FALSE(factory->create(assets.resourceManager, Effect::getClassTypeInfo(), pointSetGuid));
	EXPECT_FALSE(factory->create(assets.resourceManager, Emitter::getClassTypeInfo(), effectGuid));
	EXPECT_FALSE(factory->create(assets.resourceManager, Effect::getClassTypeInfo(), newGuid()));
	const std::vector<std::wstring> lines = errors.lines();
	// Four requests are refused but three lines are logged, so one refusal is silent. The last
	// line belongs to the missing instance, which was asked for last.
	ASSERT_EQ(3u, lines.size());
	EXPECT_EQ(L"Effect factory failed; no such instance", lines[2]);
}

TEST(EffectDataTest, BindStopsAtTheFirstLayerWithoutEmitterYetTheFactoryReturnsTheEffect)
{
	korvane::test::TestDatabase assets("bind.compact");
	ASSERT_TRUE(assets.valid());
	Ref<StubShaderFactory> shaders = new StubShaderFactory();
	shaders->known = newGuid();

	Ref<Effect> effect = new Effect();
	for (int i = 0; i < 3; ++i)
	{
		// Leaves the middle of three layers without an emitter, so there is one layer before the
		// gap and one after it.
		Ref<Emitter> emitter = i == 1 ? nullptr : emitterWith(pointSource(10.0f));
		if (emitter)
			emitter->setShader(shaders->known);
		effect->addLayer(new EffectLayer(0.0f, 1.0f, emitter));
	}
	const Guid guid = assets.store(L"Effects/Gap", effect);
	assets.resourceManager->addFactory(new EffectFactory(assets.database));
	assets.resourceManager->addFactory(shaders);

	resource::ResourceRef<Effect> reference(guid);
	// Goes through the manager, which turns to the effect factory for the GUID. It succeeds
	// although the effect has a gap.
	ASSERT_TRUE(assets.resourceManager->bind(reference));
	ASSERT_TRUE(reference.validate());
	Ref<Effect> read = reference.get();
	// The first layer's shader was bound, the third's never was.
	EXPECT_TRUE(read->getLayers()[0]->getEmitter()->getShader().get());
	// Both emitters name the same known shader, so only the gap between them explains why this one
	// is unbound.
	EXPECT_FALSE(read->getLayers()[2]->getEmitter()->getShader().get());
	// Called directly, the bind does report the gap, while the manager handed out the same effect
	// above: an effect from the factory may be only partly bound.
	EXPECT_FALSE(read->bind(assets.resourceManager));

	Ref<EffectInstance> instance = read->createInstance();
	// The layer without an emitter gets no instance, so three layers give two.
	ASSERT_EQ(2u, instance->getLayers().size());
	EXPECT_EQ(read->getLayers()[0], instance->getLayers()[0]->getLayer());
	// Indices shift after a gap: instance 1 belongs to layer 2. Code that pairs the two must go by
	// getLayer, not by position.
	EXPECT_EQ(read->getLayers()[2], instance->getLayers()[1]->getLayer());

	// No layers: binds, and its instance has none.
	Ref<Effect> empty = new Effect();
	// With no layer to fail on, the bind succeeds, so an empty effect is valid.
	EXPECT_TRUE(empty->bind(assets.resourceManager));
	EXPECT_EQ(0u, empty->createInstance()->getLayers().size());
}

}
