/*
 * Builds what physics tests need without asset files: a manager, simple body descriptions, placed
 * bodies and resources made in memory. A test usually takes a manager from createManager and hands
 * it with a description to placeBody. For meshes and heightfields, TestResources registers an
 * object under a new GUID and returns a shape description already bound to it. Setup failures are
 * recorded with EXPECT, so a helper goes on and may return null or an object that is not ready.
 */
#pragma once

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RoundTrip.h"
#include "Common/TestDatabase.h"
#include "Common/VectorChecks.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/StaticBody.h"

namespace korvane::test
{

// The caller must call destroy on the manager when done. EXPECT is used because a gtest ASSERT
// cannot stand in a function that returns a value.
inline Ref<physics::PhysicsManagerBullet> createManager()
{
	Ref<physics::PhysicsManagerBullet> manager = new physics::PhysicsManagerBullet();
	EXPECT_TRUE(manager->create(1.0f / 60.0f));
	return manager;
}

// The default group has all 32 bits set. The radius is passed on unchecked, so tests can ask for
// NaN or negative sizes.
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
	// EXPECT_NE has recorded the failure but does not stop, so null must be caught before the
	// calls below.
	if (!body)
		return nullptr;
	// Placed before it is enabled, so the body never takes part in the simulation at its default
	// position.
	body->setTransform(transform);
	body->setEnable(true);
	return checkedCast<T>(body);
}

//! Little-endian bytes of plain values, for hand-made streams.
class ByteWriter
{
public:
	// Appends the value's memory as it stands, so T must be plain data, and the byte order is the
	// host's. The type sets the width: uint32_t(1) adds 01 00 00 00 on a little-endian host,
	// uint8_t(1) only 01.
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
#include "Core/Io/MemoryStream.h"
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

	// Ignores the type asked for and looks only at the GUID; an unknown one gives null. Repeated
	// calls return the same object, not a copy.
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = m_objects.find(guid);
		return it != m_objects.end() ? it->second : nullptr;
	}

	// Makes a new GUID on each call, so adding one object twice gives two entries. The map's Ref
	// keeps the object alive.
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
		// The factory is also kept as a member, so objects can be added after it is registered;
		// they are looked up only when requested.
		m_manager->addFactory(m_factory);
	}

	resource::ResourceManager* manager() const { return m_manager; }

	Ref<physics::HeightfieldShapeDesc> heightfieldShape(physics::Heightfield* heightfield)
	{
		Ref<physics::HeightfieldShapeDesc> shape = new physics::HeightfieldShapeDesc();
		// The object must be in the factory before bind, which resolves the GUID through the
		// manager.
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
	// Widened before multiplying: a size of 65536 squared is 2^32, which would wrap to 0 in 32
	// bits and fill nothing.
	std::fill(heightfield->getHeights(), heightfield->getHeights() + size_t(size) * size, sample);
	return heightfield;
}

//! A mesh read from hand-made stream bytes; null when they do not read.
inline Ref<physics::Mesh> readMesh(const ByteWriter& w)
{
	// This copy is declared before the stream that points into it, so it is destroyed after it.
	std::vector<uint8_t> bytes = w.bytes();
	Ref<physics::Mesh> mesh = new physics::Mesh();
	Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	return mesh->read(stream) ? mesh : nullptr;
}

}
