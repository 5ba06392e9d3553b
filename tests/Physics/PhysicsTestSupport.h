#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <stdlib.h>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Math/Transform.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/StaticBody.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::test
{

//! Writes the object in the binary or the XML form and reads it back.
template <typename T>
Ref<T> roundTrip(ISerializable* object, bool xml)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		const bool written = xml ? xml::XmlSerializer(stream).writeObject(object) : BinarySerializer(stream).writeObject(object);
		EXPECT_TRUE(written);
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<ISerializable> read = xml ? xml::XmlDeserializer(stream).readObject() : BinarySerializer(stream).readObject();
	return checkedCast<T>(read);
}

inline std::string writeXml(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		EXPECT_TRUE(xml::XmlSerializer(stream).writeObject(object));
	}
	return std::string(buffer.begin(), buffer.end());
}

template <typename T>
Ref<T> readXml(const std::string& text)
{
	std::vector<uint8_t> buffer(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(xml::XmlDeserializer(stream).readObject());
}

inline void expectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-5f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

inline Transform translation(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

inline Ref<physics::PhysicsManagerBullet> createManager()
{
	Ref<physics::PhysicsManagerBullet> manager = new physics::PhysicsManagerBullet();
	EXPECT_TRUE(manager->create(1.0f / 60.0f));
	return manager;
}

inline Ref<physics::DynamicBodyDesc> sphereDesc(float radius, uint32_t group = 0xFFFFFFFFu)
{
	Ref<physics::SphereShapeDesc> shape = new physics::SphereShapeDesc();
	shape->setRadius(radius);
	shape->setGroup(group);
	Ref<physics::DynamicBodyDesc> desc = new physics::DynamicBodyDesc();
	desc->setShape(shape);
	return desc;
}

inline Ref<physics::StaticBodyDesc> boxDesc(const Vector4& extent, uint32_t group = 0xFFFFFFFFu)
{
	Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
	shape->setExtent(extent);
	shape->setGroup(group);
	Ref<physics::StaticBodyDesc> desc = new physics::StaticBodyDesc();
	desc->setShape(shape);
	return desc;
}

//! A body made from the description, placed and enabled.
template <typename T = physics::Body>
Ref<T> placeBody(physics::PhysicsManager* manager, const physics::BodyDesc* desc, const Transform& transform)
{
	Ref<physics::Body> body = manager->createBody(desc);
	EXPECT_NE(nullptr, body.ptr());
	if (!body)
		return nullptr;
	body->setTransform(transform);
	body->setEnable(true);
	return checkedCast<T>(body);
}

//! A compact database file in a temporary folder.
class CompactDatabaseFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "korvane-physics-XXXXXX").string();
		const char* made = ::mkdtemp(pattern.data());
		ASSERT_NE(nullptr, made);
		m_folder = made;
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		const std::string file = m_folder + "/physics.compact";
		m_database = new db::Database();
		ASSERT_TRUE(m_database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" +
			std::wstring(file.begin(), file.end()))));
	}

	void TearDown() override
	{
		if (m_database)
			m_database->close();
		m_database = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
	}

	//! Stores the object, and the bytes as its "Data" stream unless withData is false.
	Guid store(const std::wstring& path, ISerializable* object, const std::vector<uint8_t>& data = {}, bool withData = true)
	{
		Ref<db::Instance> instance = m_database->createInstance(path);
		EXPECT_TRUE(instance && instance->checkout());
		EXPECT_TRUE(instance->setObject(object));
		if (withData)
		{
			Ref<IStream> stream = instance->writeData(L"Data");
			EXPECT_TRUE(stream);
			if (!data.empty())
				EXPECT_EQ(int32_t(data.size()), stream->write(data.data(), int32_t(data.size())));
			stream->close();
		}
		EXPECT_TRUE(instance->commit());
		return instance->getGuid();
	}

	std::string m_folder;
	Ref<db::Database> m_database;
};

//! Little-endian bytes of plain values, for hand-made streams.
class ByteWriter
{
public:
	template <typename T>
	ByteWriter& operator<<(const T& value)
	{
		const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
		m_bytes.insert(m_bytes.end(), p, p + sizeof(T));
		return *this;
	}

	const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
	std::vector<uint8_t> m_bytes;
};

}

using korvane::test::expectNear;
using korvane::test::translation;

#include <map>
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Desc/MeshShapeDesc.h"
#include "Physics/Resources/Heightfield.h"
#include "Physics/Resources/Mesh.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"

namespace korvane::test
{

//! Serves objects made by the test, by GUID, for the product types given.
class ObjectResourceFactory : public resource::IResourceFactory
{
public:
	explicit ObjectResourceFactory(TypeSet types) : m_types(std::move(types)) {}

	TypeSet getResourceTypes() const override { return m_types; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = m_objects.find(guid);
		return it != m_objects.end() ? it->second : nullptr;
	}

	Guid add(Object* object)
	{
		Guid guid;
		EXPECT_TRUE(guid.create());
		m_objects[guid] = object;
		return guid;
	}

private:
	TypeSet m_types;
	std::map<Guid, Ref<Object>> m_objects;
};

//! A resource manager that serves test-made meshes and heightfields.
class TestResources
{
public:
	TestResources()
		: m_manager(new resource::ResourceManager())
		, m_factory(new ObjectResourceFactory({ &physics::Mesh::getClassTypeInfo(), &physics::Heightfield::getClassTypeInfo() }))
	{
		m_manager->addFactory(m_factory);
	}

	resource::ResourceManager* manager() const { return m_manager; }

	Ref<physics::HeightfieldShapeDesc> heightfieldShape(physics::Heightfield* heightfield)
	{
		Ref<physics::HeightfieldShapeDesc> shape = new physics::HeightfieldShapeDesc();
		shape->setHeightfield(m_factory->add(heightfield));
		EXPECT_TRUE(shape->bind(m_manager));
		return shape;
	}

	Ref<physics::MeshShapeDesc> meshShape(physics::Mesh* mesh)
	{
		Ref<physics::MeshShapeDesc> shape = new physics::MeshShapeDesc();
		shape->setMesh(m_factory->add(mesh));
		EXPECT_TRUE(shape->bind(m_manager));
		return shape;
	}

private:
	Ref<resource::ResourceManager> m_manager;
	Ref<ObjectResourceFactory> m_factory;
};

//! A heightfield of one constant sample over the extent.
inline Ref<physics::Heightfield> flatHeightfield(uint32_t size, const Vector4& extent, float sample)
{
	Ref<physics::Heightfield> heightfield = new physics::Heightfield(size, extent);
	std::fill(heightfield->getHeights(), heightfield->getHeights() + size_t(size) * size, sample);
	return heightfield;
}

}
