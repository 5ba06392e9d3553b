#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Guid.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/LevelInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/GameTypes.h"

namespace game::test
{

using namespace korvane;
using namespace korvane::test;

//! A GUID whose bytes spell the number, so that levels and assets are told apart in failures.
inline Guid guidOf(uint32_t number)
{
	uint8_t data[Guid::Size] = { 0x5A, 0x17 };
	for (int i = 0; i < 4; ++i)
		data[12 + i] = uint8_t(number >> (8 * (3 - i)));
	return Guid(data);
}

//! The GUID of level l of group g in descriptions made by makeDescription.
inline Guid levelGuid(int32_t group, int32_t level)
{
	return guidOf(uint32_t(1000 + group * 100 + level));
}

/*! A description with the given level count per group (names "Group g", levels "Level g.l"),
 * `themes` themes whose scenes are guidOf(500 + t), and one statistics record per level with
 * flowers and pixels as given for every level.
 */
inline Ref<StaticGameInfo> makeDescription(const std::vector<int32_t>& levelsPerGroup, int32_t themes = 4, int32_t flowers = 1, int32_t pixels = 10)
{
	Ref<StaticGameInfo> description = new StaticGameInfo();
	description->m_gameInfo = new GameInfo();
	for (size_t g = 0; g < levelsPerGroup.size(); ++g)
	{
		Ref<LevelGroup> group = new LevelGroup();
		group->m_name = L"Group " + core::toString(int32_t(g));
		for (int32_t l = 0; l < levelsPerGroup[g]; ++l)
		{
			Ref<LevelInfo> level = new LevelInfo();
			level->m_name = L"Level " + core::toString(int32_t(g)) + L"." + core::toString(l);
			level->m_guid = levelGuid(int32_t(g), l);
			group->m_levelInfos.push_back(level);
			description->m_levelStats.push_back(LevelStat{ flowers, pixels });
		}
		description->m_gameInfo->m_levelGroups.push_back(group);
	}
	for (int32_t t = 0; t < themes; ++t)
	{
		Theme theme;
		theme.m_sceneGuid = guidOf(uint32_t(500 + t));
		theme.m_defaultAmbientVolume = 0.25f * float(t + 1);
		description->m_gameInfo->m_themes.push_back(theme);
	}
	return description;
}

//! The object's binary form.
inline std::vector<uint8_t> binaryOf(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	}
	return buffer;
}

//! An object read from binary bytes; the stream must end exactly after it.
template <typename T>
Ref<T> readBinary(const std::vector<uint8_t>& bytes)
{
	Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
	Ref<ISerializable> object = BinarySerializer(stream).readObject();
	EXPECT_EQ(0, stream->available());
	return checkedCast<T>(object);
}

/*! The binary form written by hand, value by value as the serializer lays it out: little-endian
 * values, texts as a byte count and UTF-8, booleans and the GUID's valid flag as 0xFF or 0x00,
 * arrays as a count and their elements, objects as a flag, a number, the type name and the version.
 */
class Bytes
{
public:
	Bytes& object(uint64_t number, const std::string& type, int32_t version)
	{
		u8(0x00);
		put(number, 8);
		text(type);
		return i32(version);
	}

	Bytes& nullObject() { u8(0x00); put(0, 8); return *this; }

	Bytes& u8(uint8_t value) { m_bytes.push_back(value); return *this; }
	Bytes& i32(int32_t value) { put(uint32_t(value), 4); return *this; }
	Bytes& u32(uint32_t value) { put(value, 4); return *this; }
	Bytes& count(uint32_t value) { return u32(value); }
	Bytes& f32(float value) { uint32_t bits; std::memcpy(&bits, &value, 4); put(bits, 4); return *this; }
	Bytes& flag(bool value) { return u8(value ? 0xFF : 0x00); }

	Bytes& text(const std::string& utf8)
	{
		u32(uint32_t(utf8.size()));
		m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
		return *this;
	}

	Bytes& guid(const Guid& value)
	{
		if (!value.isValid())
			return u8(0x00);
		u8(0xFF);
		m_bytes.insert(m_bytes.end(), value.getData(), value.getData() + Guid::Size);
		return *this;
	}

	const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
	std::vector<uint8_t> m_bytes;

	void put(uint64_t value, int size)
	{
		for (int i = 0; i < size; ++i)
			m_bytes.push_back(uint8_t(value >> (8 * i)));
	}
};

}
