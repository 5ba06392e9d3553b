/*
 * Turns the world module's descriptions into entities. createEntity picks a branch by the
 * description's type: lights and null entities are constructed directly, groups send each child
 * through the builder, and external descriptions go through createExternal, which loads the real
 * description and gives it to the builder. That can lead back into this factory, so m_resolving
 * tracks the external guids still open along the current path.
 */
#include <algorithm>
#include "Core/Log/Log.h"
#include "Core/Serialization/DeepClone.h"
#include "Database/Database.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/DirectionalLightEntityData.h"
#include "World/Entity/ExternalEntityData.h"
#include "World/Entity/ExternalSpatialEntityData.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/PointLightEntity.h"
#include "World/Entity/PointLightEntityData.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/Entity/SpatialGroupEntityData.h"
#include "World/Entity/WorldEntityFactory.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.WorldEntityFactory", WorldEntityFactory, IEntityFactory)

WorldEntityFactory::WorldEntityFactory(db::Database* database)
:	m_database(database)
{
}

// Defaulted here, where db::Database is a complete type; the header only forward-declares it for
// the Ref member.
WorldEntityFactory::~WorldEntityFactory() = default;

// Keep this list in step with the casts in createEntity: a listed type without a branch there
// would only yield null.
IEntityFactory::TypeSet WorldEntityFactory::getEntityTypes() const
{
	return {
		&ExternalEntityData::getClassTypeInfo(),
		&ExternalSpatialEntityData::getClassTypeInfo(),
		&GroupEntityData::getClassTypeInfo(),
		&SpatialGroupEntityData::getClassTypeInfo(),
		&DirectionalLightEntityData::getClassTypeInfo(),
		&PointLightEntityData::getClassTypeInfo(),
		&NullEntityData::getClassTypeInfo()
	};
}

Ref<Entity> WorldEntityFactory::createEntity(IEntityBuilder* builder, const EntityData& entityData) const
{
	// No placement is passed, so the loaded description keeps its own.
	if (const auto* external = checkedCast<ExternalEntityData>(&entityData))
		return createExternal(builder, external->getGuid(), nullptr);

	if (const auto* external = checkedCast<ExternalSpatialEntityData>(&entityData))
		return createExternal(builder, external->getGuid(), &external->getTransform());

	if (const auto* groupData = checkedCast<GroupEntityData>(&entityData))
	{
		Ref<GroupEntity> group = new GroupEntity();
		for (const EntityData* childData : groupData->getEntityData())
		{
			// A child that cannot be built is left out; the rest of the group still stands.
			if (Ref<Entity> child = builder->create(childData))
				group->addEntity(child);
		}
		return group;
	}

	if (const auto* groupData = checkedCast<SpatialGroupEntityData>(&entityData))
	{
		// The constructor only stores the transform. Children are built with the transforms in
		// their descriptions, which already share the group's space, so nothing is combined here.
		Ref<SpatialGroupEntity> group = new SpatialGroupEntity(groupData->getTransform());
		for (const SpatialEntityData* childData : groupData->getEntityData())
		{
			Ref<Entity> child = builder->create(childData);
			// Drops children that failed to build as well as those without a spatial type.
			if (checkedCast<SpatialEntity>(child.ptr()))
				group->addEntity(child);
		}
		return group;
	}

	if (const auto* lightData = checkedCast<DirectionalLightEntityData>(&entityData))
		return new DirectionalLightEntity(lightData->getTransform(), lightData->getSunColor(), lightData->getBaseColor(),
			lightData->getShadowColor());

	if (const auto* lightData = checkedCast<PointLightEntityData>(&entityData))
		return new PointLightEntity(lightData->getTransform(), lightData->getSunColor(), lightData->getBaseColor(),
			lightData->getShadowColor(), lightData->getRange(), lightData->getRandomFlicker());

	if (const auto* nullData = checkedCast<NullEntityData>(&entityData))
		return new NullEntity(nullData->getTransform());

	return nullptr;
}

Ref<Entity> WorldEntityFactory::createExternal(IEntityBuilder* builder, const Guid& guid, const Transform* placement) const
{
	// If A refers to B and B back to A, the list holds A and B when A comes up again, and that
	// innermost request returns null instead of recursing without end.
	if (std::find(m_resolving.begin(), m_resolving.end(), guid) != m_resolving.end())
	{
		log::error << L"Building entity failed; external description " << guid.format() << L" refers back to itself" << Endl;
		return nullptr;
	}

	Ref<EntityData> resolved;
	if (m_database && guid.isValid())
	{
		Ref<ISerializable> object = m_database->getObjectReadOnly(guid);
		if (placement)
		{
			// The database's object is read-only: place a copy of it.
			if (checkedCast<SpatialEntityData>(object.ptr()))
			{
				// Placing writes to the description, and to all child descriptions when it is a
				// group, so the copy has to be deep.
				Ref<SpatialEntityData> copy = DeepClone(object).create<SpatialEntityData>();
				if (copy)
					copy->setTransform(*placement);
				resolved = copy;
			}
		}
		else
			resolved = checkedCast<EntityData>(object);
	}

	// The guid stays listed only while its description is being built. Removing it afterwards lets
	// the same external description be used again by a sibling.
	m_resolving.push_back(guid);
	Ref<Entity> entity = builder->create(resolved);
	m_resolving.pop_back();
	return entity;
}

}
