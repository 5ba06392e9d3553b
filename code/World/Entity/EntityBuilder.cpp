/*
 * Turns descriptions into entities by handing each one to the factory that accepts the nearest
 * type. Factories are added before begin; create may then be entered again by a factory that
 * builds children through the builder it receives, and m_building holds the descriptions on that
 * path. A finished entity is kept under its description, where get finds it until end, and is also
 * given to the entity manager if begin received one.
 */
#include <algorithm>
#include <limits>
#include "Core/Assert.h"
#include "Core/Log/Log.h"
#include "World/Entity/EntityBuilder.h"

namespace korvane::world
{
namespace
{

// Out-of-order calls are reported under this source name and the lines tools have always shown for them.
constexpr const char* c_sourceFile = "code\\World\\Entity\\EntityBuilder";

void check(bool condition, const char* expression, int32_t line, const wchar_t* message)
{
	if (!condition)
		core::reportAssertion(expression, c_sourceFile, line, message);
}

// Steps from `type` up its base chain to `base`, or none when `type` does not derive from it.
uint32_t distanceTo(const TypeInfo& type, const TypeInfo& base)
{
	// Gives 0 for the type itself, 1 for its direct base and so on. Unrelated types give the
	// largest uint32_t, which can never win the less-than test in findFactory.
	uint32_t distance = 0;
	for (const TypeInfo* walk = &type; walk; walk = walk->getBase(), ++distance)
	{
		if (walk == &base)
			return distance;
	}
	return std::numeric_limits<uint32_t>::max();
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.EntityBuilder", EntityBuilder, Object)

EntityBuilder::~EntityBuilder()
{
	clear();
}

void EntityBuilder::addFactory(IEntityFactory* entityFactory)
{
	check(!m_inbuild, "!m_inbuild", 24, L"Should not add entity factory when building");
	// Grows by 32 slots at a time: a list that is full at 32 gets room for 64 before the push.
	if (m_entityFactories.size() == m_entityFactories.capacity())
		m_entityFactories.reserve(m_entityFactories.capacity() + 32);
	m_entityFactories.push_back(entityFactory);
}

void EntityBuilder::removeFactory(IEntityFactory* entityFactory)
{
	check(!m_inbuild, "!m_inbuild", 30, L"Should not remove entity factory when building");
	m_entityFactories.remove(entityFactory);
}

void EntityBuilder::begin(IEntityManager* entityManager)
{
	check(!m_inbuild, "!m_inbuild", 38, L"EntityBuilder already begun");
	m_entityManager = entityManager;
	m_inbuild = true;
}

Ref<Entity> EntityBuilder::create(const EntityData* entityData)
{
	check(m_inbuild, "m_inbuild", 45, L"EntityBuilder not begun");
	if (!entityData)
		return nullptr;

	const TypeInfo& dataType = entityData->getTypeInfo();
	// Only descriptions still under construction count. One that is used twice side by side is
	// built twice, while one reached again from inside its own build is refused.
	if (std::find(m_building.begin(), m_building.end(), entityData) != m_building.end())
	{
		log::error << L"Building entity failed; description \"" << dataType.getName() << L"\" \"" << entityData->getName()
			<< L"\" contains itself" << Endl;
		return nullptr;
	}
	// The path holds the enclosing descriptions, so the 256th nested level still builds and the
	// 257th is refused.
	if (m_building.size() >= MaxDepth)
	{
		log::error << L"Building entity failed; descriptions nest deeper than " << int32_t(MaxDepth) << L" levels at \""
			<< dataType.getName() << L"\"" << Endl;
		return nullptr;
	}

	const IEntityFactory* factory = findFactory(dataType);
	if (!factory)
	{
		log::error << L"Unable to find entity factory for \"" << dataType.getName() << L"\"" << Endl;
		return nullptr;
	}

	// Push and pop must bracket the factory call, because nested create calls read this path for
	// both checks above. Without the pop, a later use of the same description would look like a
	// cycle.
	m_building.push_back(entityData);
	Ref<Entity> entity = factory->createEntity(this, *entityData);
	m_building.pop_back();
	if (!entity)
	{
		log::error << L"Unable to create entity from \"" << dataType.getName() << L"\"" << Endl;
		return nullptr;
	}

	// Building the same description again replaces its entry, so get answers with the latest
	// entity. Children built within the factory call are registered before their parent.
	m_entities[entityData] = { Ref<const EntityData>(entityData), entity };
	if (m_entityManager)
		m_entityManager->addEntity(entityData->getName(), entity);
	return entity;
}

Ref<Entity> EntityBuilder::get(const EntityData* entityData) const
{
	auto it = m_entities.find(entityData);
	return it != m_entities.end() ? it->second.second : nullptr;
}

void EntityBuilder::end()
{
	check(m_inbuild, "m_inbuild", 99, L"EntityBuilder not begun");
	m_entities.clear();
	m_building.clear();
	m_inbuild = false;
}

void EntityBuilder::clear()
{
	m_entities.clear();
	m_building.clear();
	m_inbuild = false;
	m_entityManager = nullptr;
	m_entityFactories.clear();
}

const IEntityFactory* EntityBuilder::findFactory(const TypeInfo& dataType) const
{
	uint32_t bestDistance = std::numeric_limits<uint32_t>::max();
	const IEntityFactory* chosen = nullptr;
	// Ends early at distance 0, since nothing can be nearer. The strict comparison lets the
	// factory added first win a tie; a match one step up beats a match two steps up, whatever the
	// order.
	for (uint32_t i = 0; i < m_entityFactories.size() && bestDistance != 0; ++i)
	{
		const IEntityFactory* factory = m_entityFactories[i];
		if (!factory)
			continue;
		for (const TypeInfo* accepted : factory->getEntityTypes())
		{
			if (bestDistance == 0)
				break;
			const uint32_t distance = distanceTo(dataType, *accepted);
			if (distance < bestDistance)
			{
				bestDistance = distance;
				chosen = factory;
			}
		}
	}
	return chosen;
}

}
