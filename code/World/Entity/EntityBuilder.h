#pragma once

#include <map>
#include <utility>
#include <vector>
#include "Core/RefArray.h"
#include "World/Entity/Entity.h"
#include "World/Entity/EntityData.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/IEntityFactory.h"
#include "World/Entity/IEntityManager.h"

namespace korvane::world
{

/*! Picks, for each description, the factory whose accepted type is nearest up the description's
 * inheritance chain. Descriptions come from data, so a tree that contains itself or nests deeper
 * than MaxDepth fails with an error line instead of recursing without end.
 */
class EntityBuilder : public IEntityBuilder
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t MaxDepth = 256;

	~EntityBuilder() override;

	void addFactory(IEntityFactory* entityFactory) override;

	void removeFactory(IEntityFactory* entityFactory) override;

	void begin(IEntityManager* entityManager) override;

	Ref<Entity> create(const EntityData* entityData) override;

	Ref<Entity> get(const EntityData* entityData) const override;

	void end() override;

	/*! Lets go of everything: the entities of the last build first (the manager passed to begin
	 * is kept after end), then the factories, which hold the systems those entities use.
	 */
	void clear();

private:
	Ref<IEntityManager> m_entityManager;
	RefArray<IEntityFactory> m_entityFactories;
	// The description is held too, so that its address cannot be reused by another during the build.
	std::map<const EntityData*, std::pair<Ref<const EntityData>, Ref<Entity>>> m_entities;
	bool m_inbuild = false;
	std::vector<const EntityData*> m_building;

	const IEntityFactory* findFactory(const TypeInfo& dataType) const;
};

}
