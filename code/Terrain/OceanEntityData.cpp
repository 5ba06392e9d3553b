/*
 * Reads and writes an ocean's description through one serializer path.
 * OceanEntityData::serialize() passes its members in a fixed order and hands the wave array to
 * WavesMember, which feeds each record to Wave::serialize(). The array keeps its fixed size
 * whatever number of items the input holds.
 */
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Resource/Member.h"
#include "Terrain/OceanEntityData.h"

namespace korvane::terrain
{
namespace
{

/*! The waves as an array of exactly WaveCount records: reading fills them in order, and items
 * past the last record are read into a scratch record and dropped, never written beyond it.
 */
class WavesMember : public ArrayMember
{
public:
	WavesMember(const wchar_t* name, OceanEntityData::Wave* waves) : ArrayMember(name), m_waves(waves) {}

	// Restarts the read position, so the items that follow fill the records from the first one
	// again. The counter is mutable because reserve() and read() are const.
	void reserve(uint32_t) const override { m_next = 0; }

	uint32_t size() const override { return OceanEntityData::WaveCount; }

	bool read(ISerializer& serializer) const override
	{
		// Declared outside the choice below so that the reference stays valid for the whole read.
		// The 33rd item finds m_next at 32 and lands here.
		OceanEntityData::Wave surplus;
		OceanEntityData::Wave& wave = m_next < uint32_t(OceanEntityData::WaveCount) ? m_waves[m_next] : surplus;
		++m_next;
		return serializer >> ValueObjectMember<OceanEntityData::Wave>(L"item", wave);
	}

	bool write(ISerializer& serializer, uint32_t index) const override
	{
		return serializer >> ValueObjectMember<OceanEntityData::Wave>(L"item", m_waves[index]);
	}

	bool insert() const override { return false; }

private:
	OceanEntityData::Wave* m_waves;
	mutable uint32_t m_next = 0;
};

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.terrain.OceanEntityData", 0, OceanEntityData, world::EntityData)

bool OceanEntityData::Wave::serialize(ISerializer& serializer)
{
	return serializer >> Member<Vector2>(L"direction", direction) &&
		serializer >> Member<float>(L"amplitude", amplitude) &&
		serializer >> Member<float>(L"phase", phase);
}

bool OceanEntityData::serialize(ISerializer& serializer)
{
	// The chain stops at the first member that fails, and the members after it are left as they
	// were.
	return world::EntityData::serialize(serializer) &&
		serializer >> resource::Member<Heightfield>(L"heightfield", m_heightfield) &&
		serializer >> resource::Member<render::Shader>(L"shader", m_shader) &&
		serializer >> Member<float>(L"altitude", m_altitude) &&
		serializer >> WavesMember(L"waves", m_waves);
}

}
